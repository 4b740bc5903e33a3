// The serve page playing a flight and laying out the panel, in a real
// browser: a frame at a flight time is the one `render --flight --at` draws,
// a saved layout opens again at the same places, and bad files are refused.
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { allSettled, differingPixels, distModule, engineMessages, isLogOf, panelModules as modules, partOptions,
         projectRoot, renderShown, runGaugehost, showGauge, startBrowser, startServe, untilFrame } from "./serve_support.mjs";

const flight = path.join("examples", "takeoff.csv");
// A folder for each run: the parts of this file run side by side as tests of their own.
const scratch = path.join("build", "page-tests", `flight-layout-${process.pid}`);

// The engine's messages to each page opened here.
const heard = new WeakMap();

// A laptop's screen: the arranged layout fits it at the zoom it is saved with.
async function openPage(browser, serve, count) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: 1 });
    const messages = await engineMessages(page);
    heard.set(page, messages);
    await page.goto(serve.address.href);
    await allSettled(messages, count);
    return page;
}

const logged = (page, text) => heard.get(page).waitFor(isLogOf(text), { timeout: 10000, what: `log ${text}` });

describe("a flight played in the page", partOptions("a flight played in the page"), () => {
    let serve, browser, page;

    before(async () => {
        await mkdir(path.join(projectRoot, scratch), { recursive: true });
        serve = await startServe([...modules, "--flight", flight]);
        browser = await startBrowser();
        page = await openPage(browser, serve, modules.length);
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    const playedTo = (matches, since) => heard.get(page).waitFor((message) => message.is === "playback" && matches(message),
                                                               { since, timeout: 10000, what: "the flight's position" });
    const seek = async (seconds) => {
        const mark = heard.get(page).count;
        await page.$eval("#flight-time", (slider, seconds) => {
            slider.value = String(seconds);
            slider.dispatchEvent(new Event("input"));
        }, seconds);
        await playedTo((playback) => playback.position === seconds, mark);
        assert.ok((await page.$eval("figure.view .command", (code) => code.textContent)).includes(` --at ${seconds} `));
    };

    // For each of `gauges`, the gauge pixels where the page shows another
    // colour than the gauge's render command draws; the commands run side by side.
    const differingFromRender = async (gauges) => {
        const renders = await Promise.all(gauges.map((gauge) => renderShown(page, gauge, scratch)));
        const differing = [];
        for (const [i, gauge] of gauges.entries()) {
            differing.push(await untilFrame(heard.get(page), gauge, () =>
                differingPixels(page, renders[i].png, { canvas: `canvas[data-gauge="${gauge}"]` })));
        }
        return differing;
    };

    test("each gauge at a flight time shows the pixels its render command draws", async () => {
        const played = await page.$$eval(".variable[data-played='flight']", (rows) => rows.map((row) => Number(row.dataset.token)));
        assert.deepEqual(played.sort((a, b) => a - b), [2, 61, 73, 329]);
        for (const seconds of [41.5, 61.75]) {
            await seek(seconds);
            const differing = await differingFromRender([...modules.keys()]);
            for (const [gauge, count] of differing.entries()) assert.equal(count, 0, `gauge ${gauge} at ${seconds} s`);
        }
    });

    test("a variable taken over by hand holds its value while the flight plays the rest", async () => {
        await page.click(".variable[data-token='61'] input.hand");
        const field = await page.$(".variable[data-token='61'] input.value");
        await field.click({ clickCount: 3 });
        await field.type("222");
        await field.press("Enter");
        await page.waitForSelector(".variable[data-token='61'][data-played='hand']");
        await seek(100);
        const command = await page.$eval('figure.view[data-gauge="0"] .command', (code) => code.textContent);
        assert.match(command, / --flight examples[\\/]takeoff\.csv --at 100 --set 61=222 /);
        assert.deepEqual(await differingFromRender([0]), [0]);

        // Given back, it follows the flight again; playing moves the position on, Pause holds it.
        await page.click(".variable[data-token='61'] input.hand");
        await page.waitForSelector(".variable[data-token='61'][data-played='flight']");
        await page.select("#flight-speed", "8");
        const messages = heard.get(page);
        let mark = messages.count;
        await page.click("#flight-play");
        await playedTo((playback) => playback.playing && playback.position > 102, mark);
        mark = messages.count;
        await page.click("#flight-play");
        await playedTo((playback) => !playback.playing, mark);
        assert.equal(await page.$eval("#flight-play", (button) => button.textContent), "Play");
        const held = await page.$eval("#flight-time", (slider) => slider.value);
        // Half a second of the engine's clock: two of its timing reports.
        const paused = messages.count;
        await messages.until((seen) => seen.slice(paused).filter((message) => message.is === "timing").length >= 2);
        assert.equal(await page.$eval("#flight-time", (slider) => slider.value), held);
        assert.doesNotMatch(await page.$eval('figure.view[data-gauge="0"] .command', (code) => code.textContent), /--set 61=/);
    });
});

describe("a panel layout opened, arranged and saved", partOptions("a panel layout opened, arranged and saved"), () => {
    let browser, serve;
    const layoutFile = path.join(scratch, "panel.json");
    const gauges = [
        { module: "../../../dist/velmira.gau", x: 0, y: 0 },
        { module: "../../../dist/dorn.gau", x: 40, y: 0 },
        { module: "missing.gau", x: 0, y: 120 },
    ];

    before(async () => {
        await mkdir(path.join(projectRoot, scratch), { recursive: true });
        await writeFile(path.join(projectRoot, layoutFile), JSON.stringify({ gauges, zoom: 2 }));
        browser = await startBrowser();
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    // Each gauge's place as the board shows it, in gauge pixels, and as its fields give it.
    const places = (page) => page.$$eval(".board .place", (wrappers) => {
        const zoom = Number(document.getElementById("zoom-label").textContent.replace("x", ""));
        return wrappers.map((wrapper) => {
            const fields = document.querySelector(`figure.view[data-gauge="${wrapper.dataset.gauge}"] .place-fields`);
            return { x: parseFloat(wrapper.style.left) / zoom, y: parseFloat(wrapper.style.top) / zoom,
                     typed: [Number(fields.querySelector(".place-x").value), Number(fields.querySelector(".place-y").value)] };
        });
    });

    test("a dragged and a typed place are saved, and serve opens the layout at them again", async () => {
        serve = await startServe(["--layout", layoutFile]);
        let page = await openPage(browser, serve, gauges.length);
        assert.deepEqual((await places(page)).map(({ x, y }) => [x, y]), gauges.map(({ x, y }) => [x, y]));
        const statuses = await page.$$eval("figure.view", (views) => views.map((view) => view.dataset.status));
        assert.deepEqual(statuses, ["running", "running", "not found"]);
        assert.deepEqual(await page.$$eval(".caption .status", (words) => words.map((word) => word.textContent)), statuses,
                         "each caption bar says its gauge's status");
        assert.notEqual(await page.$eval('.place[data-gauge="2"] .place-error', (error) => error.textContent), "");

        // Dragged 23 and 31 gauge pixels at zoom 2, snapping to 5: to (25, 30).
        await page.click("#arrange");
        const box = await (await page.$('.place[data-gauge="0"]')).boundingBox();
        await page.mouse.move(box.x + 5, box.y + 5);
        await page.mouse.down();
        await page.mouse.move(box.x + 5 + 20, box.y + 5 + 30, { steps: 4 });
        await page.mouse.move(box.x + 5 + 46, box.y + 5 + 62, { steps: 4 });
        await page.mouse.up();
        await showGauge(page, 1);
        const typed = await page.$('figure.view[data-gauge="1"] .place-x');
        await typed.click({ clickCount: 3 });
        await typed.type("101");
        await typed.press("Enter");
        await page.click("#arrange");
        await page.evaluate(() => document.activeElement.blur());
        await page.keyboard.press("3");
        const arranged = [[25, 30], [101, 0], [0, 120]];
        assert.deepEqual((await places(page)).map(({ x, y, typed }) => [[x, y], typed]), arranged.map((place) => [place, place]));

        await page.click("#save-layout");
        await logged(page, `saved ${layoutFile}`);
        const saved = JSON.parse(await readFile(path.join(projectRoot, layoutFile), "utf8"));
        assert.deepEqual(saved, { gauges: gauges.map(({ module }, index) => ({ module, x: arranged[index][0], y: arranged[index][1] })),
                                  zoom: 3 });
        await page.close();
        await serve.stop();

        serve = await startServe(["--layout", layoutFile]);
        page = await openPage(browser, serve, gauges.length);
        // The layout's zoom, which fits, comes with the engine's layout message, which may follow the gauges.
        await page.waitForFunction(() => document.getElementById("zoom-label").textContent === "3x", { timeout: 10000 });
        assert.deepEqual((await places(page)).map(({ x, y, typed }) => [[x, y], typed]), arranged.map((place) => [place, place]));
        await page.close();
        await serve.stop();
    });
});

test("serve refuses bad flight and layout files with the line of their fault, and starts nothing", async () => {
    await mkdir(path.join(projectRoot, scratch), { recursive: true });
    const file = (name, text) => {
        const where = path.join(scratch, name);
        return writeFile(path.join(projectRoot, where), text).then(() => where);
    };
    const cases = [
        [[distModule("velmira.gau"), "--flight", await file("bad.csv", "time,61\n0,1\n5,fast\n")],
         /^gaugehost: .*bad\.csv:3: column 2 \(61\): "fast" is not a number\n$/],
        [[distModule("velmira.gau"), "--flight", path.join(scratch, "absent.csv")], /^gaugehost: .*absent\.csv.*\n$/],
        [["--layout", await file("bad.json", '{"gauges": [\n {"module": "a.gau", "X": 1}]}')],
         /^gaugehost: .*bad\.json:2: unknown key "X" .*\n$/],
        [["--layout", await file("empty.json", '{"gauges": []}')], /^gaugehost: .*empty\.json: the layout names no gauges\n$/],
        [[distModule("velmira.gau"), "--layout", path.join(scratch, "panel.json")],
         /^gaugehost: serve takes modules or --layout, not both\n$/],
    ];
    for (const [args, message] of cases) {
        const run = await runGaugehost(["serve", ...args]);
        assert.equal(run.code, 2, args.join(" "));
        assert.match(run.stderr, message);
        assert.equal(run.stdout.length, 0, "no address printed");
    }
});
