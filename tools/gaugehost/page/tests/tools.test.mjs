// The page's tools as a user meets them: the commands beside each gauge and
// the panel's, pasted into sh in serve's own folder, draw what the page's
// PNG buttons save; a downloaded layout renders from another folder; a
// variable no gauge reads is watched; bad fields are refused where typed;
// a mouse area is named in words at the cursor.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFile, mkdir, mkdtemp, readdir, readFile, symlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { allRunning, differingPixels, distModule, downloader, projectRoot, showGauge, startBrowser, startServe,
         untilSame } from "./serve_support.mjs";

const names = ["velmira", "tornsey", "VE3q3.MORLA", "dorn", "dorn2"];
const flaps = 2;

// `command` run by sh in `folder`, as a user pastes it; resolves to its exit status and errors.
function inShell(command, folder) {
    const child = spawn("sh", ["-c", command], { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => { errors += chunk; });
    return new Promise((resolve) => child.on("close", (code) => resolve({ code, errors })));
}

// A folder of its own for serve, with the ./gaugehost a user runs there.
async function runFolder(name) {
    const folder = await mkdtemp(path.join(tmpdir(), `gaugehost-${name}-`));
    await symlink(path.join(projectRoot, "gaugehost"), path.join(folder, "gaugehost"));
    return folder;
}

const zoomOf = (page) => page.$eval("#zoom-label", (label) => parseInt(label.textContent, 10));

// Clicks gauge pixel (x, y) of `gauge` at the page's zoom.
async function clickGauge(page, gauge, x, y) {
    const zoom = await zoomOf(page);
    await (await page.$(`canvas[data-gauge="${gauge}"]`)).click({ offset: { x: x * zoom + zoom / 2, y: y * zoom + zoom / 2 } });
}

const logged = (page, text) => page.waitForFunction((text) =>
    [...document.querySelectorAll("#log li .text")].some((item) => item.textContent === text), { timeout: 10000 }, text);

// Moves the slider of `token` to `value` as a hand does.
const slide = (page, token, value) => page.$eval(`.variable[data-token="${token}"] input.slider`, (slider, value) => {
    slider.value = value;
    slider.dispatchEvent(new Event("input"));
}, value);

// The words of a command's note that show, or null when it is hidden.
const noteText = (note) => note.hidden ? null
    : [...note.childNodes].filter((part) => !part.hidden).map((part) => part.textContent).join("").trim();

// The sh word's text: its quotes gone.
const unquoted = (word) => word.startsWith("'") ? word.slice(1, -1).replaceAll(`'\\''`, "'") : word;

// Side by side: each case has a serve, a browser and a folder of its own.
describe("commands that paste", { concurrency: true }, () => {
    const cases = [
        {
            name: "modules, one in a folder with a space, the rest named from serve's folder",
            viewport: { width: 1600, height: 1000 },
            async start() {
                const folder = await runFolder("modules");
                await mkdir(path.join(folder, "my gauges"));
                await copyFile(path.join(projectRoot, distModule("velmira.gau")), path.join(folder, "my gauges", "velmira.gau"));
                // tornsey by its absolute path, the rest relative to serve's folder.
                const modules = ["my gauges/velmira.gau", path.join(projectRoot, distModule("tornsey.gau")),
                                 ...names.slice(2).map((name) => path.relative(folder, path.join(projectRoot, distModule(`${name}.gau`))))];
                return { folder, serve: await startServe([...modules, "--link", "0x100A2=329"], { cwd: folder }) };
            },
            async act(page) {
                await slide(page, 73, 1234);
                await slide(page, 61, 700);
                await clickGauge(page, flaps, 20, 100);       // 15A: event 0x100A2 with 8189, linked to 329
                await page.waitForFunction(() => document.querySelector('figure.view[data-gauge="2"] .command').textContent.includes("--set 329=8189"));
            },
            commands: [[0, /^\.\/gaugehost render 'my gauges\/velmira\.gau' --set 61=700 -o velmira\.png$/],
                       [1, /^\.\/gaugehost render \/\S*dist\/tornsey\.gau --set 73=1234 -o tornsey\.png$/],
                       [2, /^\.\/gaugehost render \.\.\/\S*dist\/VE3q3\.MORLA\.gau --set 329=8189 -o VE3q3\.MORLA\.png$/],
                       ["panel", /^printf '%s\\n' '\{"gauges": \[' '\{"module":"my gauges\/velmira\.gau",' '"x":\d+,"y":\d+\},' '\{"module":"\/\S*dist\/tornsey\.gau",' '"x":\d+,"y":\d+\},' .* '\]\}' \| \.\/gaugehost render --layout - --scale 1 \S/]],
            note: /^serve has no --layout: the command gives the places shown on standard input\.$/,
        },
        {
            name: "a layout with a flight paused on the page, the flight in a folder with a space",
            viewport: { width: 1024, height: 768 },
            async start() {
                const folder = await runFolder("layout");
                await mkdir(path.join(folder, "flights"));
                await copyFile(path.join(projectRoot, "examples", "takeoff.csv"), path.join(folder, "flights", "take off.csv"));
                const gauges = names.map((name, index) => ({
                    module: path.relative(folder, path.join(projectRoot, distModule(`${name}.gau`))), x: [0, 30, 70, 0, 290][index],
                    y: [0, 0, 0, 190, 0][index] }));
                await writeFile(path.join(folder, "panel.json"), JSON.stringify({ gauges, zoom: 2 }));
                return { folder, serve: await startServe(["--layout", "panel.json", "--flight", "flights/take off.csv"], { cwd: folder }) };
            },
            async act(page) {
                await page.$eval("#flight-time", (slider) => {
                    slider.value = 61.5;
                    slider.dispatchEvent(new Event("input"));
                });
                await page.waitForFunction(() => document.querySelector(".panel-command").textContent.includes("--at 61.5 "));
            },
            commands: [[0, /^\.\/gaugehost render \.\.\/\S*dist\/velmira\.gau --flight 'flights\/take off\.csv' --at 61\.5 -o velmira\.png$/],
                       ["panel", /^\.\/gaugehost render --layout panel\.json --scale 1 --flight 'flights\/take off\.csv' --at 61\.5 -o panel\.png$/]],
            note: null,
        },
        {
            name: "a layout with a flight played, then paused, and a flap box clicked with the flap event linked",
            viewport: { width: 1600, height: 1000 },
            async start() {
                const folder = await runFolder("linked");
                await mkdir(path.join(folder, "panel"));
                for (const name of names) await copyFile(path.join(projectRoot, distModule(`${name}.gau`)), path.join(folder, "panel", `${name}.gau`));
                const gauges = names.map((name, index) => ({ module: `${name}.gau`, x: [0, 30, 70, 0, 290][index], y: [0, 0, 0, 190, 0][index] }));
                await writeFile(path.join(folder, "panel", "panel.json"), JSON.stringify({ gauges, zoom: 2 }));
                await copyFile(path.join(projectRoot, "examples", "takeoff.csv"), path.join(folder, "takeoff.csv"));
                return { folder, serve: await startServe(["--layout", "panel/panel.json", "--flight", "takeoff.csv", "--link", "0x100A2=329"],
                                                         { cwd: folder }) };
            },
            async act(page) {
                // While it plays, each position named is a whole millisecond.
                const at = () => page.$eval(".panel-command", (code) => / --at (\S+) /.exec(code.textContent)[1]);
                await page.click("#flight-play");
                const seen = new Set();
                while (seen.size < 5) {
                    const shown = await at();
                    if (!seen.has(shown)) seen.add(shown);
                    await page.waitForFunction((shown) => !document.querySelector(".panel-command").textContent.includes(` --at ${shown} `),
                                               {}, shown);
                }
                for (const shown of seen) assert.match(shown, /^\d+(\.\d{1,3})?$/);
                await page.click("#flight-play");
                await page.waitForFunction(() => document.getElementById("flight-play").textContent === "Play");
                // The 35A box: its event, linked to 329, holds the handle by hand though the flight plays 329.
                await clickGauge(page, flaps, 20, 150);
                await page.waitForFunction(() => document.querySelector(".panel-command").textContent.includes(" --set 329=13649 ") &&
                    document.querySelector('figure.view[data-gauge="2"] .command').textContent.includes(" --set 329=13649 "));
            },
            commands: [[2, /^\.\/gaugehost render panel\/VE3q3\.MORLA\.gau --flight takeoff\.csv --at \d+(\.\d{1,3})? --set 329=13649 -o VE3q3\.MORLA\.png$/],
                       ["panel", /^\.\/gaugehost render --layout panel\/panel\.json --scale 1 --flight takeoff\.csv --at \S+ --set 329=13649 -o panel\.png$/]],
            note: null,
            movable: true,
        },
    ];

    // Within a case, one test after another: they share its page.
    for (const { name, viewport, start, act, commands, note, movable = false } of cases) {
        describe(name, { concurrency: false }, () => {
            let folder, serve, browser, page, download;
            before(async () => {
                ({ folder, serve } = await start());
                browser = await startBrowser();
                page = await browser.newPage();
                await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
                download = await downloader(browser, page);
                await page.goto(serve.address.href);
                await allRunning(page, names.length);
                await act(page);
            });
            after(async () => {
                await browser?.close();
                await serve?.stop();
            });

            const shown = (which) => page.$eval(which === "panel" ? ".panel-command" : `figure.view[data-gauge="${which}"] .command`,
                                                (code) => code.textContent);

            test("the commands name the paths and values as pasted, and Activity the modules as they do", async () => {
                for (const [which, pattern] of commands) assert.match(await shown(which), pattern);
                const told = await page.$eval(".panel-command-view .command-note", noteText);
                if (note) assert.match(told, note); else assert.equal(told, null);
                const started = await page.$$eval("#log li .text", (items) => items.map((item) => item.textContent).filter((text) => text.startsWith("start ")));
                for (let gauge = 0; gauge < names.length; ++gauge) {
                    const module = unquoted((await shown(gauge)).match(/(?:'[^']*'|[^\s'])+/g)[2]);
                    assert.ok(started.includes(`start ${module}`), `start ${module} in ${started}`);
                }
                // Each word on one line, however narrow the pane; the panel's command opened.
                await page.click(".panel-command-view summary");
                const broken = await page.$$eval(".command-line .word", (words) =>
                    words.filter((word) => word.offsetParent && word.getClientRects().length > 1).map((word) => word.textContent));
                assert.deepEqual(broken, []);
            });

            // The command run by sh in serve's folder: the PNG it wrote.
            const drawn = async (command) => {
                const run = await inShell(command, folder);
                assert.equal(run.code, 0, `${command}: ${run.errors}`);
                return readFile(path.join(folder, unquoted(command.split(" ").at(-1))));
            };

            test("each command, run by sh in serve's folder, draws the page's PNG", async () => {
                // Each gauge's command and the panel's, run side by side; then each gauge's view is shown and taken.
                const commands = [];
                for (const which of [...names.keys(), "panel"]) commands.push(await shown(which));
                const pngs = await Promise.all(commands.map(drawn));
                for (let gauge = 0; gauge < names.length; ++gauge) {
                    await showGauge(page, gauge);
                    const differing = await untilSame(async () =>
                        differingPixels(page, pngs[gauge], { png: (await download(`figure.view[data-gauge="${gauge}"] .capture`)).png }));
                    assert.equal(differing, 0, commands[gauge]);
                }
                const command = commands.at(-1), panel = pngs.at(-1);
                assert.equal(await differingPixels(page, panel, { png: (await download("#panel-png")).png }), 0, command);
                // The commands wrote their PNGs into serve's folder, and nothing else.
                const written = (await readdir(folder)).filter((name) => !["gaugehost", "my gauges", "flights", "panel", "panel.json",
                                                                              "takeoff.csv"].includes(name));
                assert.deepEqual(written.sort(), [...names.map((name) => `${name}.png`), "panel.png"].sort());

                if (!command.startsWith("printf")) return;
                // Without a layout file the page downloads one: it renders from another folder as the panel does.
                const saved = await download("#save-layout");
                const elsewhere = await mkdtemp(path.join(tmpdir(), "gaugehost-elsewhere-"));
                await writeFile(path.join(elsewhere, "saved.json"), saved.png);
                const settings = command.match(/ --set \S+/g)?.join("") ?? "";
                const run = await inShell(`${path.join(projectRoot, "gaugehost")} render --layout saved.json --scale 1${settings} -o out.png`,
                                          elsewhere);
                assert.equal(run.code, 0, run.errors);
                assert.equal(run.errors, "");
                assert.equal(await differingPixels(page, panel, { png: await readFile(path.join(elsewhere, "out.png")) }), 0);
            });

            test("places moved from the layout's are said so, given on standard input, and saved on offer", { skip: !movable }, async () => {
                await showGauge(page, 3);
                await page.$eval('figure.view[data-gauge="3"] .place-x', (input) => {
                    input.value = "20";
                    input.dispatchEvent(new Event("change"));
                });
                await page.waitForFunction(() => document.querySelector(".panel-command").textContent.includes(" --layout - "));
                assert.equal(await page.$eval(".panel-command-view .command-note", noteText),
                             "The places shown differ from panel/panel.json: the command gives them on standard input. Save layout");
                const command = await shown("panel");
                assert.equal(await differingPixels(page, await drawn(command), { png: (await download("#panel-png")).png }), 0, command);
                await page.click(".panel-command-view .save-places");
                await page.waitForFunction(() => document.querySelector(".panel-command").textContent.startsWith("./gaugehost render --layout panel/panel.json "));
                assert.equal(await page.$eval(".panel-command-view .command-note", (said) => said.hidden), true);
            });
        });
    }
});

describe("variables, links, click flags and mouse areas", () => {
    let serve, browser, page;
    before(async () => {
        const folder = await mkdtemp(path.join(tmpdir(), "gaugehost-watch-"));
        const variables = path.join(folder, "extra.txt");
        await writeFile(variables, "999 0 100 % test dial\n");
        serve = await startServe([distModule("VE3q3.MORLA.gau"), "--variables", variables]);
        browser = await startBrowser();
        page = await browser.newPage();
        await page.setViewport({ width: 1024, height: 768, deviceScaleFactor: 1 });
        await page.goto(serve.address.href);
        await allRunning(page, 1);
    });
    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    // The field emptied, then `text` typed into it and Enter pressed, as by hand.
    const typeInto = async (selector, text) => {
        const field = await page.$(selector);
        await field.evaluate((input) => { input.value = ""; input.focus(); });
        if (text) await field.type(text);
        await field.press("Enter");
    };
    const textOf = (selector) => page.$eval(selector, (node) => node.textContent);
    const row = (token) => `.variable[data-token="${token}"]`;

    test("a bad field is refused where it is typed", async () => {
        await page.waitForSelector(row(329));
        await page.type("#link-token", "329");
        for (const [field, text, error, said] of [
            ["#watch-token", "zzz", "#watch-error", /^"zzz" is no token/],
            ["#watch-token", "0", "#watch-error", /^token 0 names no variable$/],
            ["#link-event", "zzz", "#link-error", /^"zzz" is no event number/],
            [`${row(329)} input.value`, "banana", `${row(329)} .field-error`, /^"banana" is not a number/],
            ["#click-flags", "banana", "#click-flags-error", /^"banana" is no flags word/],
        ]) {
            await typeInto(field, text);
            assert.match(await textOf(error), said, `${field} ${text}`);
        }
        // A click while the flags are refused sends nothing: the next, with the area's own, is the only one logged.
        const clicks = () => page.$$eval("#log li .text", (items) => items.filter((item) => item.textContent.startsWith("click")).length);
        const before = await clicks();
        await clickGauge(page, 0, 20, 100);
        await typeInto("#click-flags", "");
        await clickGauge(page, 0, 20, 100);
        await logged(page, "click (20, 100) in mouse area 4, flags 0x20000000 (click)");
        assert.equal(await clicks(), before + 1);
        assert.equal(await page.$(row(0)), null, "token 0 is no variable");
    });

    test("a click's log line names its flags; a link said replaced; the area named at the cursor", async () => {
        for (const [flags, words] of [["0x1", "0x1 (0x1)"], ["", "0x20000000 (click)"]]) {
            await typeInto("#click-flags", flags);
            await clickGauge(page, 0, 20, 100);
            await logged(page, `click (20, 100) in mouse area 4, flags ${words}`);
        }
        await typeInto("#link-event", "0x100A2");
        await typeInto("#link-token", "329");
        await page.waitForFunction(() => document.querySelectorAll(".links li").length === 1);
        await typeInto("#link-token", "999");
        assert.equal(await textOf("#link-note"), "event 0x100A2 was stored in variable 329; now in 999");
        await page.waitForFunction(() => document.querySelector(".links li")?.textContent.includes("variable 999"));

        const zoom = await zoomOf(page);
        const box = await (await page.$('canvas[data-gauge="0"]')).boundingBox();
        await page.mouse.move(box.x + 20 * zoom, box.y + 100 * zoom);
        const tip = await page.waitForSelector(".area-tooltip:not([hidden])");
        const words = await tip.evaluate((node) => node.textContent);
        for (const part of ["mouse area 4", "selects 15A", "cursor pointer", "flags click (0x20000000)"])
            assert.ok(words.includes(part), `${part} in ${words}`);
        const near = await tip.boundingBox();
        assert.ok(Math.abs(near.x - (box.x + 20 * zoom)) < 40 && Math.abs(near.y - (box.y + 100 * zoom)) < 40, "at the cursor");
    });

    test("a variable no gauge reads is watched, from --variables or typed, and found by search", async () => {
        for (const token of ["999", "123456"]) await typeInto("#watch-token", token);
        await page.waitForSelector(`${row(999)} .readers`);
        await page.waitForSelector(row(123456));
        assert.match(await textOf(`${row(999)} .name`), /^999 test dial \(%\)$/);
        assert.match(await textOf(`${row(999)} .readers`), /^read by no gauge now/);
        assert.match(await textOf(`${row(123456)} .name`), /unknown to gaugehost/);
        // The engine holds the watch: a reloaded page shows it, and the value set there.
        await typeInto(`${row(999)} input.value`, "42.5");
        await page.reload();
        await page.waitForFunction((selector) => document.querySelector(selector)?.value === "42.5", {}, `${row(999)} input.value`);
        assert.equal(await page.$eval(`${row(999)} input.watch`, (box) => box.checked), true);

        await page.type("#variable-search", "dial");
        const shownRows = await page.$$eval(".variable", (rows) => rows.filter((item) => !item.hidden).map((item) => item.dataset.token));
        assert.deepEqual(shownRows, ["999"]);
    });
});
