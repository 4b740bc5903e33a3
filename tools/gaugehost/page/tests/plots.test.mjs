// The plots as instruments, in the example panel with its take-off paused
// at the start, where every played value is flat: each variable in a lane
// of its own on its own scale, labelled axes, the values with their units
// at the cursor on the strip and the flight chart, the timing charts'
// legends and whole titles, each plot saved as PNG and CSV; and Timing
// telling the calls made to learn each mouse area's detent from clicks.
import assert from "node:assert/strict";
import { mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { allRunning, downloader, runGaugehost, startBrowser, startServe } from "./serve_support.mjs";

const plotted = [61, 73, 2, 329];

describe("plots in the example panel, its flight paused at the start", () => {
    let serve, browser, page, download;
    before(async () => {
        serve = await startServe(["--layout", path.join("dist", "panel.json"), "--flight", path.join("examples", "takeoff.csv")]);
        browser = await startBrowser();
        page = await browser.newPage();
        await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: 1 });
        download = await downloader(browser, page);
        await page.goto(serve.address.href);
        await allRunning(page, 5);
        for (const token of plotted) await page.click(`.variable[data-token="${token}"] input.plot`);
        await page.click('.tab[data-tab="Plots"]');
    });
    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    // Of the canvas `selector`, in the page: the rows (CSS pixels) where a line
    // of each of `colours` runs, right of the lanes' names (from x 300), and
    // whether each box { x0, x1, y0, y1 } holds anything but the ground; null
    // until every colour's line shows.
    function lookAt(selector, colours, boxes) {
        const canvas = document.querySelector(selector);
        const { width, height } = canvas;
        const ratio = width / canvas.clientWidth;
        const pixels = canvas.getContext("2d").getImageData(0, 0, width, height).data;
        const distance = (at, [r, g, b]) => Math.abs(pixels[at] - r) + Math.abs(pixels[at + 1] - g) + Math.abs(pixels[at + 2] - b);
        const near = (at, colour) => distance(at, colour) < 60;
        const ground = [...pixels.slice(0, 3)];
        // A pixel is a line's when it is coloured, not grey as the ground, ink
        // and grid are, and its hue is the nearest: a line's edges are
        // blended into the ground, which keeps their hue.
        const grey = (at) => Math.max(...pixels.slice(at, at + 3)) - Math.min(...pixels.slice(at, at + 3)) < 40;
        const hueOf = ([r, g, b]) => {
            const high = Math.max(r, g, b), low = Math.min(r, g, b), range = high - low || 1;
            const sixth = high === r ? (g - b) / range : high === g ? 2 + (b - r) / range : 4 + (r - g) / range;
            return (sixth * 60 + 360) % 360;
        };
        const hues = colours.map(hueOf);
        // A row is a line's when 40 of its pixels or more are: a label's few are not.
        const rows = colours.map(() => new Set());
        for (let y = 0; y < height; ++y) {
            const counts = colours.map(() => 0);
            for (let x = Math.round(300 * ratio); x < width; ++x) {
                const at = (y * width + x) * 4;
                if (grey(at)) continue;
                const apart = hues.map((hue) => Math.abs(((hueOf([...pixels.slice(at, at + 3)]) - hue + 540) % 360) - 180));
                ++counts[apart.indexOf(Math.min(...apart))];
            }
            counts.forEach((count, index) => { if (count >= 40) rows[index].add(Math.floor(y / ratio)); });
        }
        if (rows.some((found) => found.size === 0)) return null;
        const inked = boxes.map(({ x0, x1, y0, y1 }) => {
            for (let y = Math.round(y0 * ratio); y < Math.round(y1 * ratio); ++y)
                for (let x = Math.round(x0 * ratio); x < Math.round(x1 * ratio); ++x)
                    if (!near((y * width + x) * 4, ground)) return true;
            return false;
        });
        return { rows: rows.map((found) => [...found].sort((a, b) => a - b)), inked, width: canvas.clientWidth };
    }
    // Once the chart shows every colour (it is drawn as samples come).
    const look = async (selector, colours, boxes = []) =>
        (await page.waitForFunction(lookAt, { polling: 100 }, selector, colours, boxes)).jsonValue();

    // The lanes as chart.js lays them out: 40 px each, the value axis 70 px wide, the time axis 30 px below.
    const laneTop = (at) => at * 40 + 8, laneBottom = (at) => at * 40 + 34;

    test("the strip chart: a lane and a scale for each variable, flat lines apart, labelled axes, units at the cursor", async () => {
        await page.waitForFunction(() => document.getElementById("strip-chart").clientHeight === 4 * 40 + 30);
        // Each variable's colour as its legend shows it.
        const laneColours = await page.$$eval("#strip-legend .legend-item", (items) =>
            items.map((item) => getComputedStyle(item).color.match(/\d+/g).map(Number)));
        const seen = await look("#strip-chart", laneColours, [
            ...plotted.map((_, at) => ({ x0: 0, x1: 66, y0: laneTop(at) - 4, y1: laneBottom(at) + 4 })),
            { x0: 70, x1: 400, y0: 4 * 40 + 2, y1: 4 * 40 + 30 }]);
        seen.rows.forEach((rows, at) => {
            assert.ok(rows[0] >= laneTop(at) - 2 && rows.at(-1) <= laneBottom(at) + 2,
                      `variable ${plotted[at]}'s line within its lane: rows ${rows[0]}..${rows.at(-1)}`);
        });
        assert.deepEqual(seen.inked, [true, true, true, true, true], "each lane's scale and the time axis are labelled");
        assert.deepEqual(await page.$$eval("#strip-legend .legend-item", (items) => items.map((item) => item.textContent)),
                         ["■ 61 speed", "■ 73 height (m)", "■ 2 ground height (1/256 m)", "■ 329 flap handle"]);

        const box = await (await page.$("#strip-chart")).boundingBox();
        await page.mouse.move(box.x + box.width - 20, box.y + 20);
        const reading = await page.waitForFunction(() => document.getElementById("strip-reading").textContent || null);
        const text = await reading.jsonValue();
        assert.match(text, /^\d+\.\d{3} s ago: 61 speed = 0\S* · 73 height = 100 m · 2 ground height = 25600 1\/256 m · 329 flap handle = 5459/);
        await page.mouse.move(0, 0);
    });

    test("the flight chart: a time axis in the flight's seconds, the values at the cursor, a click moving the playhead", async () => {
        await page.$eval("#flight-chart", (canvas) => canvas.scrollIntoView({ block: "center" }));
        await page.waitForFunction(() => document.getElementById("flight-chart").clientHeight === 4 * 40 + 30);
        const seen = await look("#flight-chart", [], [{ x0: 70, x1: 600, y0: 4 * 40 + 2, y1: 4 * 40 + 30 }]);
        assert.deepEqual(seen.inked, [true], "the time axis is labelled");
        const box = await (await page.$("#flight-chart")).boundingBox();
        // Half way along the time axis: 160 s into the 320 s flight.
        const x = box.x + 70 + (seen.width - 78) / 2;
        await page.mouse.move(x, box.y + 20);
        const text = await (await page.waitForFunction(() => document.getElementById("flight-reading").textContent || null)).jsonValue();
        const [, seconds] = /^([\d.]+) s: /.exec(text);
        assert.ok(Math.abs(Number(seconds) - 160) < 1, text);
        for (const part of [/73 height = [\d.]+ m\b/, /2 ground height = [\d.]+ 1\/256 m\b/, /61 speed = [\d.]+/, /329 flap handle = [\d.]+/])
            assert.match(text, part);
        await page.mouse.click(x, box.y + 20);
        await page.waitForFunction((seconds) => Math.abs(Number(document.getElementById("flight-time").value) - seconds) < 0.5,
                                   {}, Number(seconds));
        await page.mouse.move(0, 0);
    });

    test("each gauge's timing chart: whole title, figures with units, a legend and labelled axes", async () => {
        await page.waitForFunction(() => [...document.querySelectorAll(".gauge-timing")].filter((figure) =>
            figure.querySelectorAll(".legend-item").length === 2).length === 5, { timeout: 30000 });
        const figures = await page.$$eval(".gauge-timing", (shown) => shown.map((figure) => {
            const cut = (node) => node.scrollWidth > node.clientWidth;
            const title = figure.querySelector(".gauge-timing-title"), numbers = figure.querySelector(".gauge-timing-figures");
            return { title: title.textContent, figures: numbers.textContent, cut: cut(title) || cut(numbers),
                     legend: [...figure.querySelectorAll(".legend-item")].map((item) => item.textContent) };
        }));
        assert.deepEqual(figures.map(({ title }) => title).sort(), ["VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau", "tornsey.gau", "velmira.gau"]);
        for (const { title, figures: numbers, cut, legend } of figures) {
            assert.equal(cut, false, title);
            assert.match(numbers, /^frame [\d.]+ µs · .+ [\d.]+ µs a call$/, title);
            assert.equal(legend[0], "■ frame", title);
            assert.match(legend[1], /^■ .+, a call$/, title);
        }
        await page.$eval(".gauge-charts", (charts) => charts.scrollIntoView({ block: "center" }));
        const seen = await look(".gauge-timing .gauge-chart", [], [{ x0: 0, x1: 66, y0: 0, y1: 64 }, { x0: 70, x1: 290, y0: 66, y1: 94 }]);
        assert.deepEqual(seen.inked, [true, true], "the µs scale and the time axis are labelled");
    });

    test("each plot saves as PNG and as CSV, the variables' and the flight's as flight files", async () => {
        const strip = await download("#strip-heading .export-csv");
        const lines = strip.png.toString().trim().split("\n");
        assert.equal(strip.name, "variables.csv");
        assert.equal(lines[0], "time,61,73,2,329");
        assert.ok(lines.length > 2);
        assert.ok(lines.some((line) => /^[\d.]+,0,100,25600,5459$/.test(line)), "the values at the start, as plotted");
        const picture = await download("#strip-heading .export-png");
        assert.equal(picture.name, "variables.png");
        const size = await page.$eval("#strip-chart", (canvas) => [canvas.width, canvas.height]);
        assert.deepEqual([picture.png.readUInt32BE(16), picture.png.readUInt32BE(20)], size);

        const flight = await download(".flight-curves .export-csv");
        assert.equal(flight.name, "flight.csv");
        assert.equal(flight.png.toString().split("\n")[0], "time,2,61,73,329");
        const folder = await mkdtemp(path.join(tmpdir(), "gaugehost-plots-"));
        await writeFile(path.join(folder, "flight.csv"), flight.png);
        const run = await runGaugehost(["render", path.join("dist", "tornsey.gau"), "--flight", path.join(folder, "flight.csv"),
                                        "--at", "160", "-o", path.join(folder, "tornsey.png")]);
        assert.equal(run.code, 0, run.stderr);

        const timing = await download(".gauge-timing .export-csv");
        assert.match(timing.png.toString().split("\n")[0], /^time,frame µs,.+ µs a call$/);
        assert.equal((await download(".gauge-timing .export-png")).name.endsWith(".png"), true);
    });

    test("Timing names the calls that learnt each mouse area's detent as such, apart from clicks", async () => {
        await page.click('.tab[data-tab="Timing"]');
        const rows = (label) => page.$$eval("#timing table", (tables, label) => {
            const table = tables.find((candidate) => candidate.caption.textContent.startsWith(`${label}:`));
            return [...(table?.rows ?? [])].map((row) => [...row.cells].map((cell) => cell.textContent));
        }, label);
        await page.waitForFunction(() => document.querySelector("#timing table tr.probes"));
        const flaps = await rows("VE3q3.MORLA.gau");
        const probes = flaps.findIndex(([step]) => step === "mouse areas 1–7, probed");
        assert.ok(probes > 0, JSON.stringify(flaps));
        assert.equal(flaps[probes][1], "7");
        assert.match(flaps[probes + 1][0], /^each area's handler called once at the start, .*: no click$/);
        assert.equal(flaps.some(([step]) => step.startsWith("handler of mouse area")), false, "no click yet");
        assert.ok((await rows("dorn2.gau")).some(([step, calls]) => step === "mouse area 1, probed" && calls === "1"));

        const canvas = await page.$('canvas.gauge[data-gauge="4"]');
        const zoom = await page.$eval("#zoom-label", (label) => parseInt(label.textContent, 10));
        await canvas.click({ offset: { x: 20 * zoom, y: 100 * zoom } });
        await page.waitForFunction(() => [...document.querySelectorAll("#timing table")].some((table) =>
            [...table.rows].some((row) => row.cells[0]?.textContent === "handler of mouse area 4" && row.cells[1].textContent === "1")));
        assert.equal((await rows("VE3q3.MORLA.gau")).find(([step]) => step === "mouse areas 1–7, probed")[1], "7");
    });
});
