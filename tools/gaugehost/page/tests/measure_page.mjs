// Measures the page itself in Chromium (a benchmark, not a test): its
// main thread's busy time with the five gauges at the fit zoom, 30 frames a
// second (the speed and height sliders dragged) and a strip chart of four
// variables on screen; and the time from a slider's move to the new pixels
// on the gauge's canvas.
//   node tools/gaugehost/page/tests/measure_page.mjs
import { readFileSync, readdirSync } from "node:fs";

import { allRunning, distModule, dragSliders, startBrowser, startServe } from "./serve_support.mjs";

const modules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau"].map(distModule);
const seconds = 10;
const moves = 30;

const serve = await startServe(modules);
const browser = await startBrowser();
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: 1 });
await page.goto(serve.address.href);
await allRunning(page, modules.length);

// Four variables in the strip chart, its tab in front.
for (const token of [2, 61, 73, 329]) await page.click(`.variable[data-token="${token}"] input.plot`);
await page.click('#below .tab[data-tab="Plots"]');
await page.waitForSelector("#strip-chart:not([hidden])");
console.log(`zoom ${await page.$eval("#zoom-label", (label) => label.textContent)} (fit) at 1600 x 1000`);

// CPU seconds of the main threads of the browser's renderers (a thread's
// id is its process's for the main one): unlike the page's own task times,
// not lengthened by waiting for a core on a loaded machine.
const ticksPerSecond = 100;
const profile = browser.process().spawnargs.find((arg) => arg.startsWith("--user-data-dir="));
function rendererMainSeconds() {
    let ticks = 0;
    for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
        try {
            const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
            if (!command.includes("--type=renderer") || !command.includes(profile)) continue;
            const fields = readFileSync(`/proc/${pid}/task/${pid}/stat`, "utf8").split(") ")[1].split(" ");
            ticks += Number(fields[11]) + Number(fields[12]);
        } catch {
            // The process has ended.
        }
    }
    return ticks / ticksPerSecond;
}

const metrics = await page.createCDPSession();
await metrics.send("Performance.enable");
const taskSeconds = async () =>
    (await metrics.send("Performance.getMetrics")).metrics.find(({ name }) => name === "TaskDuration").value;

await dragSliders(page);
await new Promise((resolve) => setTimeout(resolve, 1000));
const before = [await taskSeconds(), rendererMainSeconds()];
await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
const [busy, cpu] = [await taskSeconds(), rendererMainSeconds()].map((after, index) => (after - before[index]) / seconds * 100);
await page.evaluate(() => clearInterval(window.dragging));
console.log(`page main thread over ${seconds} s, 30 frames a second, strip chart of 4 variables: CPU ${cpu.toFixed(1)} % ` +
            `of one core (its tasks' wall time ${busy.toFixed(1)} %)`);

// Each move of the speed slider, then every animation frame until the
// speed tape's canvas shows other pixels: the time between, in ms.
const latencies = [];
for (let move = 0; move < moves; ++move) {
    latencies.push(await page.evaluate((value) => new Promise((resolve) => {
        const canvas = document.querySelector('canvas[data-gauge="0"]');
        const context = canvas.getContext("2d");
        const picture = () => context.getImageData(0, 0, canvas.width, canvas.height).data;
        const old = picture();
        const slider = document.querySelector('.variable[data-token="61"] input.slider');
        const moved = performance.now();
        slider.value = value;
        slider.dispatchEvent(new Event("input"));
        const look = () => {
            const now = picture();
            if (now.some((byte, at) => byte !== old[at])) resolve(performance.now() - moved);
            else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
    }), 100 + (move % 2) * 1500));
    await new Promise((resolve) => setTimeout(resolve, 100));
}
latencies.sort((a, b) => a - b);
const at = (share) => latencies[Math.min(latencies.length - 1, Math.floor(share * latencies.length))].toFixed(1);
console.log(`slider move to new pixels on the canvas over ${moves} moves: median ${at(0.5)} ms, ` +
            `90th percentile ${at(0.9)} ms, worst ${at(1)} ms`);

await browser.close();
await serve.stop();
