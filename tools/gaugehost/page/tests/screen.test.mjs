// The page as one screen: the panel fitted beside the variables at a
// laptop's and a tablet's size, the history and the page's own settings
// after a reload, the state after Stop; and, on a layout with a flight, the
// shortcuts and the panel PNG against `render --layout`.
import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { allRunning, differingPixels, downloader, panelModules as modules, projectRoot, runGaugehost, startBrowser,
         startServe, untilSame, zoomTo, stopFromPage } from "./serve_support.mjs";

const scratch = path.join("build", "page-tests", "screen");
const sizes = [{ width: 1600, height: 1000, fit: 3 }, { width: 1024, height: 768, fit: 2 }];

const zoomShown = (page) => page.$eval("#zoom-label", (label) => label.textContent);

async function openPage(browser, serve, { width, height }) {
    const page = await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await page.goto(serve.address.href);
    await allRunning(page, modules.length);
    return page;
}

describe("the page as one screen", () => {
    let serve, browser;

    before(async () => {
        serve = await startServe([...modules, "--set", "61=1000"]);
        browser = await startBrowser();
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("at a laptop's and a tablet's size the panel fits its room, nothing scrolls sideways, a slider shows beside its gauge", async () => {
        const page = await openPage(browser, serve, sizes[0]);
        for (const size of sizes) {
            // Resized from the one to the other, the zoom is fitted again.
            await page.setViewport({ ...size, deviceScaleFactor: 1 });
            await page.waitForFunction((fit) => document.getElementById("zoom-label").textContent === `${fit}x`, {}, size.fit);
            const seen = await page.evaluate(() => {
                const inView = (node) => {
                    const box = node.getBoundingClientRect();
                    return box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
                };
                const slider = document.querySelector('.variable[data-token="61"] input.slider');
                slider.scrollIntoView({ block: "nearest" });
                return { canvases: [...document.querySelectorAll("canvas.gauge")].map(inView),
                         sideways: document.documentElement.scrollWidth > innerWidth || document.body.scrollWidth > innerWidth,
                         slider: inView(slider), speedGauge: inView(document.querySelector('canvas[data-gauge="0"]')) };
            });
            const at = `at ${size.width}x${size.height}`;
            assert.deepEqual(seen.canvases, Array(modules.length).fill(true), `every canvas in view ${at}`);
            assert.equal(seen.sideways, false, `no sideways scrolling ${at}`);
            assert.ok(seen.slider && seen.speedGauge, `the speed slider and the speed tape together ${at}`);
            // Not one zoom more fits.
            const room = await page.$eval(".board-view", (node) => [node.clientWidth, node.clientHeight, node.scrollWidth, node.scrollHeight]);
            assert.ok(room[2] <= room[0] && room[3] <= room[1], `${room} ${at}`);
            await zoomTo(page, size.fit + 1);
            const more = await page.$eval(".board-view", (node) => [node.clientWidth, node.clientHeight, node.scrollWidth, node.scrollHeight]);
            assert.ok(more[2] > more[0] || more[3] > more[1], `${more} at ${size.fit + 1}x ${at}`);
            await page.keyboard.press("0");
        }
        // A key chooses the zoom, 0 fits again.
        const speedWidth = () => page.$eval('canvas[data-gauge="0"]', (canvas) => parseFloat(canvas.style.width));
        const fitted = await speedWidth();
        await zoomTo(page, 3);
        assert.equal(await speedWidth(), fitted / sizes.at(-1).fit * 3);
        await page.keyboard.press("0");
        assert.equal(await zoomShown(page), `${sizes.at(-1).fit}x`);
        await page.close();
    });

    test("a reload shows the same history and keeps the zoom, overlay, panes, tab and slider ranges", async () => {
        const page = await openPage(browser, serve, sizes[0]);
        const history = () => page.$$eval("#log li", (items) => items.map((item) => item.textContent));
        const before = await history();
        assert.ok(before.some((line) => line.includes("running: ")), "the start sequence shows on a page opened late");

        await zoomTo(page, 3);
        await page.keyboard.press("m");
        await page.click('.tab[data-tab="Timing"]');
        const high = await page.$('.variable[data-token="61"] input.high');
        await high.click({ clickCount: 3 });
        await high.type("2000");
        await high.press("Enter");
        const splitter = await (await page.$("#side-splitter")).boundingBox();
        await page.mouse.move(splitter.x + 2, splitter.y + 100);
        await page.mouse.down();
        await page.mouse.move(splitter.x - 98, splitter.y + 100, { steps: 4 });
        await page.mouse.up();
        const settings = () => page.evaluate(() => ({
            zoom: document.getElementById("zoom-label").textContent,
            overlay: document.getElementById("overlay").checked,
            side: Math.round(document.getElementById("side").getBoundingClientRect().width),
            tab: document.querySelector('.tab[aria-selected="true"]').dataset.tab,
            high: document.querySelector('.variable[data-token="61"] input.high').value,
            sliderMax: document.querySelector('.variable[data-token="61"] input.slider').max,
        }));
        const chosen = await settings();
        assert.deepEqual({ ...chosen, side: chosen.side > 380 }, { zoom: "3x", overlay: true, side: true, tab: "Timing", high: "2000", sliderMax: "2000" });

        await page.reload();
        await allRunning(page, modules.length);
        const after = await history();
        // The same entries, below any that came since.
        assert.deepEqual(after.slice(after.length - before.length), before);
        assert.deepEqual(await settings(), chosen);
        // Back to the fit for the tests after.
        await page.keyboard.press("0");
        await page.keyboard.press("m");
        await page.close();
    });

    test("arranging: overlapping gauges are said so, the dragged one is on top, Ctrl-Z and Undo put moves back, Save is confirmed", async () => {
        const page = await openPage(browser, serve, sizes[0]);
        const download = await downloader(browser, page);
        const shown = () => page.evaluate(() => ({
            places: [...document.querySelectorAll(".board .place")].map((place) => [parseFloat(place.style.left), parseFloat(place.style.top)]),
            overlap: document.getElementById("overlap-note").hidden ? null : document.getElementById("overlap-note").textContent,
            // The gauge whose picture is stacked highest.
            onTop: Number([...document.querySelectorAll(".board .place")].map((place) => [place, Number(getComputedStyle(place.querySelector("canvas.gauge")).zIndex)])
                .sort((a, b) => b[1] - a[1])[0][0].dataset.gauge),
            undo: !document.getElementById("undo-move").disabled,
        }));
        const start = await shown();
        assert.deepEqual({ overlap: start.overlap, undo: start.undo }, { overlap: null, undo: false });
        // Gauge 1 dragged onto gauge 0, then gauge 3 down a little.
        const drag = async (gauge, dx, dy) => {
            const box = await (await page.$(`.place[data-gauge="${gauge}"] canvas`)).boundingBox();
            await page.mouse.move(box.x + 5, box.y + 5);
            await page.mouse.down();
            await page.mouse.move(box.x + 5 + dx, box.y + 5 + dy, { steps: 5 });
            await page.mouse.up();
        };
        await page.keyboard.press("a");
        await drag(1, start.places[0][0] - start.places[1][0] + 10, 0);
        const overlapping = await shown();
        assert.equal(overlapping.overlap, "overlapping: 0 and 1");
        assert.equal(overlapping.onTop, 1);
        // Each outlined at its own gauge's box, and only those two.
        const outlined = await page.$$eval(".place", (places) => places.map((place) => {
            const canvas = place.querySelector("canvas.gauge"), own = canvas.getBoundingClientRect(), box = place.getBoundingClientRect();
            return [getComputedStyle(canvas).outlineStyle, own.width === box.width && own.height === box.height &&
                    own.width === canvas.width && own.height === canvas.height];
        }));
        assert.deepEqual(outlined, [["dashed", true], ["dashed", true], ...Array(modules.length - 2).fill(["solid", true])]);
        await drag(3, 0, 40);
        assert.equal((await shown()).onTop, 3);
        const cases = [
            ["Ctrl-Z", () => page.keyboard.down("Control").then(() => page.keyboard.press("z")).then(() => page.keyboard.up("Control")),
             overlapping.places],
            ["Undo move", () => page.click("#undo-move"), start.places],
        ];
        for (const [how, undo, places] of cases) {
            await undo();
            assert.deepEqual((await shown()).places, places, how);
        }
        assert.deepEqual(await shown(), { ...start, onTop: 3 });
        await page.keyboard.press("a");

        await download("#save-layout");
        assert.match(await page.$eval("#saved-note:not([hidden])", (note) => note.textContent), /^downloaded panel\.json at /);
        await page.close();
    });

    test("after Stop a banner says so, the controls are disabled, Report gives what the page holds, and a reload keeps it", async () => {
        const page = await openPage(browser, serve, sizes[1]);
        const download = await downloader(browser, page);
        await stopFromPage(page);
        await page.waitForSelector("#banner:not([hidden])");
        assert.match(await page.$eval("#banner", (banner) => banner.textContent), /engine has stopped/);
        const controls = await page.evaluate(() => Object.fromEntries(
            ["#stop", "#link-add", "button.restart", "button.reload", ".variable input.slider", ".variable input.value",
             "#arrange", "#save-layout", "#click-flags", "#panel-png", "#side-toggle", ".tab", "#zoom-in", "#log-filter"].map((selector) =>
                [selector, [...document.querySelectorAll(selector)].every((control) => control.disabled)])));
        assert.deepEqual(controls, {
            "#stop": true, "#link-add": true, "button.restart": true, "button.reload": true, ".variable input.slider": true,
            ".variable input.value": true, "#arrange": true, "#save-layout": true, "#click-flags": true,
            // What needs no engine still works.
            "#panel-png": false, "#side-toggle": false, ".tab": false, "#zoom-in": false, "#log-filter": false,
        });
        const report = JSON.parse((await download("#report")).png);
        assert.deepEqual(report.modules.map((module) => module.module), modules);
        const shown = await page.$$eval("#log li .text", (items) => items.map((item) => item.textContent));
        assert.deepEqual(report.log.map((entry) => entry.text).reverse(), shown);
        assert.ok(report.log.some((entry) => entry.text.startsWith("killElements ")), "onKill's calls are in it");
        assert.equal(await serve.ended, 0);
        // Reloaded with no engine to answer, the page shows what it held: the panel, its activity, stopped.
        const held = () => page.evaluate(() => ({
            statuses: [...document.querySelectorAll("figure.view")].map((view) => view.dataset.status),
            log: [...document.querySelectorAll("#log li .text")].map((item) => item.textContent),
            drawn: [...document.querySelectorAll("canvas.gauge")].map((canvas) =>
                canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data.some((value, at) => at % 4 !== 3 && value > 0)),
        }));
        const before = await held();
        await page.reload();
        await page.waitForSelector("#banner:not([hidden])");
        assert.match(await page.$eval("#banner", (banner) => banner.textContent), /engine has stopped/);
        assert.deepEqual(await held(), before);
        assert.deepEqual(before.drawn, Array(modules.length).fill(true));
        await page.close();
    });
});

describe("the page on a layout with a flight", () => {
    let serve, browser;
    const layout = path.join("dist", "panel.json"), flight = path.join("examples", "takeoff.csv");

    before(async () => {
        await mkdir(path.join(projectRoot, scratch), { recursive: true });
        serve = await startServe(["--layout", layout, "--flight", flight]);
        browser = await startBrowser();
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("? lists the shortcuts, Space plays and pauses, and the panel PNG is render --layout --scale 1 at that moment", async () => {
        const page = await openPage(browser, serve, sizes[0]);
        await page.keyboard.press("?");
        const listed = await page.$$eval("#shortcuts[open] kbd", (keys) => keys.map((key) => key.textContent));
        for (const key of ["?", "Space", "1-8", "0", "m", "a", "Ctrl-Z"]) assert.ok(listed.includes(key), `${key} in ${listed}`);
        await page.keyboard.press("Escape");
        await page.waitForSelector("#shortcuts:not([open])");

        const playButton = (text) => page.waitForFunction((text) => document.getElementById("flight-play").textContent === text, {}, text);
        await page.keyboard.press(" ");
        await playButton("Pause");
        await page.keyboard.press(" ");
        await playButton("Play");

        await page.evaluate(() => {
            const slider = document.getElementById("flight-time");
            slider.value = 61.5;
            slider.dispatchEvent(new Event("input"));
        });
        await page.waitForFunction(() => document.getElementById("flight-position").textContent.startsWith("61.500 s"));
        const output = path.join(scratch, "panel.png");
        const run = await runGaugehost(["render", "--layout", layout, "--flight", flight, "--at", "61.5", "--scale", "1", "-o", output]);
        assert.equal(run.code, 0, run.stderr);
        const rendered = await readFile(path.join(projectRoot, output));
        const size = (png) => [png.readUInt32BE(16), png.readUInt32BE(20)];
        const download = await downloader(browser, page);
        const differing = await untilSame(async () => {
            const panel = await download("#panel-png");
            assert.deepEqual(size(panel.png), size(rendered));
            return differingPixels(page, rendered, { png: panel.png, x: 0, y: 0 });
        });
        assert.equal(differing, 0);
        await page.close();
    });
});
