// The element inspector in a real browser, at a laptop's and a tablet's size:
// pointed at a pixel of the height readout or the flap selector, it names the
// element that drew that pixel in the frame shown and gives its record; the
// element tree outlines an element's box on hover.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { allRunning, distModule, showGauge, startBrowser, startServe } from "./serve_support.mjs";

const height = 0, flaps = 1;
const widths = { [height]: 35, [flaps]: 40 };
// Variable 73 at 1500 m over ground at 128000 / 256 m: 1000 m, so 3280.84 ft.
const startValues = ["--set", "73=1500", "--set", "2=128000", "--set", "329=0"];

const thousands = "element 0x3000 (MovingImage)", hundreds = "element 0x2000 (Sprite)";
const handle = "element 0x2000 (Slider)", overlay = "element 0x1500 (StaticImage)";

describe("the element inspector", () => {
    let serve, browser, page;

    before(async () => {
        serve = await startServe([distModule("tornsey.gau"), distModule("VE3q3.MORLA.gau"), ...startValues]);
        browser = await startBrowser();
        page = await browser.newPage();
        await page.goto(serve.address.href);
        await allRunning(page, 2);
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    const inspector = () => page.$eval("#inspector", (pane) => ({
        element: pane.dataset.element ?? null,
        heading: pane.querySelector(".inspect-heading").textContent,
        fields: Object.fromEntries([...pane.querySelectorAll(".inspect-record dd[class]")]
            .map((field) => [field.className, field.textContent])),
        // Each axis's token (without the variable's name), value now, callback and result.
        axes: Object.fromEntries([...pane.querySelectorAll(".inspect-axes tr.axis")]
            .map((row) => [row.dataset.axis, [...row.cells].slice(1).map((cell, column) =>
                column === 0 ? cell.textContent.split(" ")[0] : cell.textContent)])),
    }));

    // The pointer over gauge pixel (x, y), the gauge scrolled into view first.
    const pointAt = async (gauge, x, y) => {
        const box = await page.$eval(`canvas.gauge[data-gauge="${gauge}"]`, (canvas) => {
            canvas.scrollIntoView({ block: "center", inline: "center" });
            const { left, top, width } = canvas.getBoundingClientRect();
            return { left, top, width };
        });
        const zoom = box.width / widths[gauge];
        await page.mouse.move(box.left + (x + 0.5) * zoom, box.top + (y + 0.5) * zoom);
    };

    // Waits until the pane names `name` (null: no element) for the pixel pointed at.
    const named = (name) => page.waitForFunction((name) => {
        const pane = document.getElementById("inspector");
        return (pane.dataset.element ?? null) === name && !/waiting/.test(pane.textContent);
    }, { timeout: 10000 }, name);

    const setVariable = async (token, value) => {
        const field = await page.$(`.variable[data-token="${token}"] input.value`);
        await field.click({ clickCount: 3 });
        await field.type(String(value));
        await field.press("Enter");
    };

    // Inspect mode turned on or off by its key.
    const inspectMode = async (on) => {
        await page.evaluate(() => document.activeElement?.blur());
        if (await page.$eval("#inspect-mode", (box) => box.checked) !== on) await page.keyboard.press("i");
        await page.waitForFunction((on) => document.getElementById("inspect-mode").checked === on, {}, on);
    };

    // A pixel of the gauge that the page shows pure black: no element covers it.
    const blackPixel = (gauge) => page.$eval(`canvas.gauge[data-gauge="${gauge}"]`, (canvas, width) => {
        const zoom = canvas.width / width, rows = canvas.height / zoom;
        const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        for (let y = 0; y < rows; ++y)
            for (let x = 0; x < width; ++x) {
                const at = ((y * zoom + 1) * canvas.width + x * zoom + 1) * 4;
                if (!pixels[at] && !pixels[at + 1] && !pixels[at + 2]) return { x, y };
            }
        return null;
    }, widths[gauge]);

    for (const viewport of [{ width: 1600, height: 1000 }, { width: 1024, height: 768 }])
        test(`names the element under a pixel at ${viewport.width} × ${viewport.height}`, async () => {
            await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
            await setVariable(329, 0);
            await inspectMode(true);

            // Each case: the variables set, the pixel pointed at, the element named and parts of its record.
            const cases = [
                { gauge: height, at: [5, 20], name: thousands,
                  fields: { kind: "MovingImage", id: "0x3000 (12288)", position: "(0, 0)",
                            bitmap: "0x3000 (12288), 13 × 850", window: "0x3003 (12291), 13 × 40" },
                  axes: { y: ["73", "1500", "module+0x1010", "3280.84"] } },
                { gauge: height, at: [20, 20], name: hundreds,
                  fields: { kind: "Sprite", position: "(14, 0)", bitmap: "0x2000 (8192), 256 × 256",
                            window: "0x2003 (8195), 19 × 40" },
                  axes: { y: ["73", "1500", "module+0x1054", "-840"] } },
                // The handle at 0 lies at (2, 11): its cyan frame, then its near-black inside.
                { gauge: flaps, at: [7, 17], name: handle,
                  fields: { kind: "Slider", id: "0x2000 (8192)", position: "(2, 11)", bitmap: "0x2000 (8192), 38 × 23",
                            box: "box (2, 11, 38, 23) this frame" },
                  axes: { y: ["329", "0", "NULL: the value as fetched", "—"] } },
                { gauge: flaps, at: [12, 21], name: handle },
                // The strip's grid line at column 1 is the overlay's: the handle never covers it.
                { gauge: flaps, at: [1, 100], name: overlay, fields: { kind: "StaticImage", position: "(0, 0)" } },
                // At 16383 the handle has moved to (2, 147): the same pixels now show what lies under it.
                { set: [329, 16383], gauge: flaps, at: [12, 157], name: handle,
                  fields: { box: "box (2, 147, 38, 23) this frame" },
                  axes: { y: ["329", "16383", "NULL: the value as fetched", "—"] } },
                { gauge: flaps, at: [7, 17], name: overlay },
            ];
            for (const { set, gauge, at: [x, y], name, fields = {}, axes = {} } of cases) {
                if (set) await setVariable(...set);
                await pointAt(gauge, x, y);
                await named(name);
                const shown = await inspector();
                assert.match(shown.heading, new RegExp(`pixel \\(${x}, ${y}\\): ${name.replace(/[()]/g, "\\$&")}`));
                for (const [field, text] of Object.entries(fields)) assert.equal(shown.fields[field], text, `${name} ${field}`);
                for (const [axis, cells] of Object.entries(axes)) assert.deepEqual(shown.axes[axis], cells, `${name} ${axis} axis`);
            }

            const black = await blackPixel(flaps);
            assert.ok(black, "the flap selector shows a pure black pixel");
            await pointAt(flaps, black.x, black.y);
            await named(null);
            assert.match((await inspector()).heading, /no element covers it/);

            // The tree lists the gauge's elements as inspect does; hovering one outlines its box.
            const entries = await page.$$eval(".inspect-tree li", (items) => items.map((item) => item.textContent));
            assert.deepEqual(entries.map((entry) => entry.replace(/ at module\+0x[0-9A-F]+$/, "")),
                             ["element 0x1000 (StaticImage)", overlay, handle]);
            // A click holds the handle's gauge and pixel while the pointer goes to the tree.
            await pointAt(flaps, 12, 157);
            await page.mouse.down();
            await page.mouse.up();
            await named(handle);
            assert.match((await inspector()).heading, /held pixel \(12, 157\)/);
            // Off the gauge first: leaving it may change the page's layout (its hints).
            await page.mouse.move(0, 0);
            await page.hover('.inspect-tree li[data-index="1"]');
            await named(overlay);
            await page.hover('.inspect-tree li[data-index="2"]');
            await named(handle);
            const outlined = await page.evaluate(() => {
                const overlayCanvas = document.querySelector('.inspect-overlay[data-over="1"]');
                const gaugeBox = document.querySelector('canvas.gauge[data-gauge="1"]').getBoundingClientRect();
                const box = overlayCanvas.getBoundingClientRect();
                const zoom = overlayCanvas.width / 40;
                const others = [...document.querySelectorAll(".inspect-overlay")].filter((other) => !other.hidden).length;
                // The handle's box's top-left corner, (2, 147), on the overlay.
                const corner = overlayCanvas.getContext("2d").getImageData(2 * zoom, 147 * zoom, 1, 1).data;
                return { shown: others, over: box.left === gaugeBox.left && box.top === gaugeBox.top && box.width === gaugeBox.width,
                         corner: [...corner] };
            });
            assert.deepEqual(outlined, { shown: 1, over: true, corner: [255, 0, 255, 255] });

            // Restarted, the gauge is inspected in its new child too: 329 is back at
            // its starting 0, and the handle's place at 0 names the handle again.
            await showGauge(page, flaps);
            await page.click(`figure.view[data-gauge="${flaps}"] .restart`);
            await pointAt(flaps, 12, 21);
            await page.mouse.down();
            await page.mouse.up();
            await named(handle);
            assert.deepEqual((await inspector()).axes.y, ["329", "0", "NULL: the value as fetched", "—"]);

            await page.keyboard.press("Escape");
            await inspectMode(false);
        });
});
