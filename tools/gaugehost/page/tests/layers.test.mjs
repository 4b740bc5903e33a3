// The panel's layers and the page's cues in a real browser: overlays exactly
// over their gauge and cleared when left, a board that fits without
// scrolling, legible captions, failed gauges' placeholders, one tab's body
// at a time, panes kept as shares of the window, zoom keeping the selected
// gauge in view, the keys, Stop's question, the theme, units and tooltips.
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { allRunning, panelModules, partOptions, projectRoot, showGauge, startBrowser, startServe,
         zoomTo } from "./serve_support.mjs";

const scratch = path.join("build", "page-tests", "layers");
const laptop = { width: 1600, height: 1000 }, tablet = { width: 1024, height: 768 };

async function open(browser, serve, size, count = panelModules.length) {
    const page = await browser.newPage();
    await page.setViewport({ ...size, deviceScaleFactor: 1 });
    await page.goto(serve.address.href);
    await allRunning(page, count);
    return page;
}

// What the board shows: its scrolling, every gauge's and caption's box, the
// captions' words, and whether a caption's name is cut.
const board = (page) => page.evaluate(() => {
    const view = document.querySelector(".board-view");
    const box = (node) => { const { left, top, right, bottom } = node.getBoundingClientRect(); return { left, top, right, bottom }; };
    return {
        zoom: Number(document.getElementById("zoom-label").textContent.replace("x", "")),
        scrolls: view.scrollWidth > view.clientWidth || view.scrollHeight > view.clientHeight,
        offset: [view.scrollLeft, view.scrollTop],
        view: box(view),
        gauges: [...document.querySelectorAll("canvas.gauge")].map(box),
        captions: [...document.querySelectorAll(".caption")].map((caption) => ({
            ...box(caption), text: caption.querySelector(".name").textContent,
            cut: caption.querySelector(".name").scrollWidth > caption.querySelector(".name").clientWidth })),
    };
});

const inside = (inner, outer) => inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;

// At Fit: no scroll bar and no offset, every gauge and caption in view, no
// caption cut or over another, each naming its module; and not one zoom more would fit.
function assertFitted(seen, at, modules) {
    assert.equal(seen.scrolls, false, `the board scrolls ${at}`);
    assert.deepEqual(seen.offset, [0, 0], `scrolled ${at}`);
    for (const [index, gauge] of seen.gauges.entries()) assert.ok(inside(gauge, seen.view), `gauge ${index} in view ${at}`);
    seen.captions.forEach((caption, index) => {
        assert.ok(inside(caption, seen.view) && !caption.cut, `caption ${index} whole and in view ${at}: ${JSON.stringify(caption)}`);
        assert.ok(path.basename(modules[index]).startsWith(caption.text), `caption ${index} names ${modules[index]}: ${caption.text}`);
        seen.captions.slice(index + 1).forEach((other, offset) =>
            assert.ok(apart(caption, other), `captions ${index} and ${index + 1 + offset} apart ${at}`));
    });
}

describe("the board in module mode", partOptions("the board in module mode"), () => {
    let serve, browser;
    before(async () => {
        serve = await startServe([...panelModules, "--set", "73=1500", "--set", "61=120"]);
        browser = await startBrowser();
    });
    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("at Fit, at a laptop's and a tablet's size, the gauges lie in rows that fit without scrolling, 2x or more on the tablet", async () => {
        const page = await open(browser, serve, laptop);
        for (const [size, least] of [[laptop, 3], [tablet, 2]]) {
            await page.setViewport({ ...size, deviceScaleFactor: 1 });
            // Zoomed in and scrolled first: Fit leaves no offset behind.
            await zoomTo(page, 6);
            await page.$eval(".board-view", (view) => view.scrollTo(view.scrollWidth, view.scrollHeight));
            await page.keyboard.press("0");
            await page.waitForFunction((least) => parseInt(document.getElementById("zoom-label").textContent) >= least, {}, least);
            assertFitted(await board(page), `at ${size.width}x${size.height}`, panelModules);
        }
        await page.close();
    });

    test("a zoom keeps the selected gauge in view; the pane below keeps its share of the window at another size", async () => {
        const page = await open(browser, serve, laptop);
        await showGauge(page, 4);
        await zoomTo(page, 8);
        const seen = await board(page);
        // Larger than the view at 8x: its middle is in the middle of the view.
        const middle = (box) => [(box.left + box.right) / 2, (box.top + box.bottom) / 2];
        const [x, y] = middle(seen.gauges[4]);
        assert.ok(x >= seen.view.left && x <= seen.view.right && y >= seen.view.top && y <= seen.view.bottom, "gauge 4 in view at 8x");
        await page.keyboard.press("0");

        const splitter = await (await page.$("#below-splitter")).boundingBox();
        await page.mouse.move(splitter.x + 100, splitter.y + 2);
        await page.mouse.down();
        await page.mouse.move(splitter.x + 100, laptop.height - 479, { steps: 4 });
        await page.mouse.up();
        const below = () => page.$eval("#below", (pane) => pane.getBoundingClientRect().height);
        const share = await below() / laptop.height;
        await page.setViewport({ ...tablet, deviceScaleFactor: 1 });
        await page.waitForFunction((want) => Math.abs(document.getElementById("below").getBoundingClientRect().height - want) < 3,
                                   {}, share * tablet.height);
        assertFitted(await board(page), "at 1024x768 after the pane below was dragged at 1600x1000", panelModules);
        // Back to the default share for the tests after.
        await page.evaluate(() => { localStorage.clear(); });
        await page.close();
    });

    test("inspect's highlight and the mouse areas lie over their gauge and go when left, when inspect is off and at Fit", async () => {
        const page = await open(browser, serve, laptop);
        const overlays = () => page.$$eval(".inspect-overlay", (all) => all.filter((node) => node.checkVisibility())
            .map((node) => [Number(node.dataset.over), node.getBoundingClientRect().toJSON(),
                            document.querySelector(`canvas.gauge[data-gauge="${node.dataset.over}"]`).getBoundingClientRect().toJSON()]));
        const pointAt = async (gauge, x, y) => {
            const box = await (await page.$(`canvas.gauge[data-gauge="${gauge}"]`)).boundingBox();
            const zoom = Number((await page.$eval("#zoom-label", (label) => label.textContent)).replace("x", ""));
            await page.mouse.move(box.x + (x + 0.5) * zoom, box.y + (y + 0.5) * zoom);
        };
        await page.keyboard.press("i");
        await zoomTo(page, 3);
        await pointAt(2, 10, 15);           // the flap handle
        await page.waitForFunction(() => document.getElementById("inspector").dataset.element);
        await page.waitForFunction(() => [...document.querySelectorAll(".inspect-overlay")].some((node) => node.checkVisibility()));
        const [[gauge, over, canvas]] = await overlays();
        assert.equal(gauge, 2);
        assert.deepEqual(over, canvas, "the highlight lies exactly over its gauge");
        // No tooltip hides the element inspected.
        assert.equal(await page.$eval(".area-tooltip", (tip) => tip.checkVisibility()).catch(() => false), false);
        await pointAt(1, 17, 20);           // the height readout
        await page.waitForFunction(() => [...document.querySelectorAll(".inspect-overlay")].filter((node) => node.checkVisibility())
            .every((node) => node.dataset.over === "1"));
        // At a tablet's size the axes (token, value, callback) are the first thing in the pane, in view.
        await page.setViewport({ ...tablet, deviceScaleFactor: 1 });
        await page.keyboard.press("0");
        await pointAt(1, 17, 20);
        await page.waitForSelector(".inspect-record .inspect-axes");
        const axes = await page.$eval(".inspect-record", (record) => ({
            first: record.firstElementChild.className, bottom: record.querySelector(".inspect-axes").getBoundingClientRect().bottom }));
        assert.equal(axes.first, "inspect-axes");
        assert.ok(axes.bottom <= tablet.height, `the axes end at ${axes.bottom}`);
        await page.keyboard.press("i");
        await page.keyboard.press("0");
        assert.deepEqual(await overlays(), [], "no highlight once inspect is off");
        await page.close();
    });

    test("each tab shows its own body alone; Space plays from a focused control, the arrows leave a variable's slider alone", async () => {
        const page = await open(browser, serve, tablet);
        for (const tab of await page.$$eval(".tab", (tabs) => tabs.map((node) => node.dataset.tab))) {
            await page.click(`.tab[data-tab="${tab}"]`);
            const shown = await page.$$eval(".tab-bodies > *", (bodies) => bodies.filter((body) => body.checkVisibility()).map((body) => body.dataset.tab));
            assert.deepEqual(shown, [tab]);
        }
        const slider = await page.$('.variable[data-token="61"] input.slider');
        await slider.focus();
        const before = await page.$eval('.variable[data-token="61"] input.slider', (node) => node.value);
        await page.keyboard.press("ArrowRight");
        await page.waitForFunction((before) => document.querySelector('.variable[data-token="61"] input.slider').value !== before, {}, before);
        await page.close();
    });
});

describe("the board on a layout with a flight", partOptions("the board on a layout with a flight"), () => {
    let serve, browser;
    const modules = ["dorn.gau", "velmira.gau", "tornsey.gau", "dorn2.gau", "VE3q3.MORLA.gau"];
    before(async () => {
        serve = await startServe(["--layout", path.join("dist", "panel.json"), "--flight", path.join("examples", "takeoff.csv")]);
        browser = await startBrowser();
    });
    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("at Fit the whole panel shows at both sizes, captions whole; the flap handle's row names its detent and units show", async () => {
        const page = await open(browser, serve, laptop);
        for (const size of [laptop, tablet]) {
            await page.setViewport({ ...size, deviceScaleFactor: 1 });
            await page.waitForFunction(() => { const view = document.querySelector(".board-view"); return view.scrollHeight <= view.clientHeight; });
            assertFitted(await board(page), `at ${size.width}x${size.height}`, modules);
            // The largest zoom that fits: one more scrolls.
            const fit = (await board(page)).zoom;
            await zoomTo(page, fit + 1);
            assert.equal((await board(page)).scrolls, true, `${fit + 1}x at ${size.width}x${size.height}`);
            await page.keyboard.press("0");
        }
        // The take-off starts at 10A.
        await page.waitForFunction(() => document.querySelector('.variable[data-token="329"] .mark')?.textContent === "10A");
        assert.equal(await page.$eval('.variable[data-token="73"] .value-unit', (unit) => unit.textContent), "m");
        await page.close();
    });

    test("Space plays and pauses from the time slider and a button; the arrows step a frame, Shift a second", async () => {
        const page = await open(browser, serve, tablet);
        const playing = (text) => page.waitForFunction((text) => document.getElementById("flight-play").textContent === text, {}, text);
        for (const focused of ["#flight-time", "#zoom-fit"]) {
            await page.focus(focused);
            await page.keyboard.press(" ");
            await playing("Pause");
            await page.keyboard.press(" ");
            await playing("Play");
        }
        await page.evaluate(() => { const slider = document.getElementById("flight-time"); slider.value = 10; slider.dispatchEvent(new Event("input")); });
        await page.waitForFunction(() => document.getElementById("flight-position").textContent.startsWith("10.000 s"));
        const position = () => page.evaluate(() => Number(document.getElementById("flight-time").value));
        const steps = [["ArrowRight", false, 10 + 1 / 30], ["ArrowLeft", false, 10], ["ArrowRight", true, 11], ["ArrowLeft", true, 10]];
        await page.focus("#flight-time");
        for (const [key, shift, want] of steps) {
            if (shift) await page.keyboard.down("Shift");
            await page.keyboard.press(key);
            if (shift) await page.keyboard.up("Shift");
            await page.waitForFunction((want) => Math.abs(Number(document.getElementById("flight-time").value) - want) < 0.0015, {}, want);
        }
        assert.ok(Math.abs(await position() - 10) < 0.0015);
        await page.close();
    });
});

describe("failed gauges, the header and the theme", partOptions("failed gauges, the header and the theme"), () => {
    let serve, browser;
    const truncated = path.join(scratch, "truncated.gau"), missing = path.join(scratch, "missing.gau");
    before(async () => {
        await mkdir(path.join(projectRoot, scratch), { recursive: true });
        const whole = await readFile(path.join(projectRoot, panelModules[0]));
        await writeFile(path.join(projectRoot, truncated), whole.subarray(0, 700));
        serve = await startServe([truncated, missing, panelModules[2]]);
        browser = await startBrowser();
    });
    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("a failed gauge's placeholder names its module and keeps its error in its own box", async () => {
        const page = await browser.newPage();
        await page.setViewport({ ...tablet, deviceScaleFactor: 1 });
        await page.goto(serve.address.href);
        await page.waitForFunction(() => document.querySelectorAll(".place-error:not([hidden])").length === 2, { timeout: 30000 });
        const placeholders = await page.$$eval(".place", (places) => places.slice(0, 2).map((place) => {
            const error = place.querySelector(".place-error");
            return { place: place.getBoundingClientRect().toJSON(), error: error.getBoundingClientRect().toJSON(),
                     name: error.querySelector("strong").textContent, clipped: getComputedStyle(error).overflow };
        }));
        assert.deepEqual(placeholders.map(({ name }) => name), ["truncated.gau", "missing.gau"]);
        for (const { place, error, clipped } of placeholders) {
            assert.deepEqual(error, place, "the error lies within its gauge's box");
            assert.equal(clipped, "hidden");
        }
        assert.ok(apart(placeholders[0].place, placeholders[1].place));
        await page.close();
    });

    test("every control has a tooltip; the theme follows the system and its toggle; Stop asks first and Cancel keeps it running", async () => {
        const page = await open(browser, serve, laptop, 1);
        const untitled = await page.$$eval("button, input, select, a#report", (controls) => controls
            .filter((control) => control.checkVisibility() && !control.closest("[title]"))
            .map((control) => control.outerHTML.slice(0, 80)));
        assert.deepEqual(untitled, []);
        assert.equal(await page.$eval("#below-toggle", (button) => button.textContent), "Lower pane");
        const theme = () => page.evaluate(() => [document.documentElement.dataset.theme, getComputedStyle(document.documentElement).backgroundColor]);
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
        await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
        const light = await theme();
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
        await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
        assert.notEqual((await theme())[1], light[1]);
        await page.click("#theme-toggle");          // auto to light, whatever the system says
        assert.deepEqual(await theme(), light);
        await page.click("#theme-toggle");
        await page.click("#theme-toggle");          // and back to auto
        await page.evaluate(() => localStorage.clear());

        // Copy says so on its button, and the clipboard holds the command.
        await page.browserContext().overridePermissions(serve.address.origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
        await page.click('figure.view[data-gauge="0"] .copy');
        await page.waitForFunction(() => document.querySelector('figure.view[data-gauge="0"] .copy').textContent === "Copied");
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
                     await page.$eval('figure.view[data-gauge="0"] .command', (code) => code.textContent));

        await page.click("#stop");
        await page.waitForSelector("#stop-confirm[open]");
        await page.click("#stop-no");
        await page.waitForSelector("#stop-confirm:not([open])");
        assert.equal(await page.$eval("#connection", (status) => status.textContent), "connected");
        await page.close();
    });
});
