// Measures `gaugehost serve` with the five gauges, as the README reports it
// (a benchmark, not a test): start to first frame on the page, the CPU the
// engine and its children use at the frame rate while two variables move
// every frame, the frames that reach the page, and click-to-log latency.
//   node tools/gaugehost/page/tests/measure.mjs
import { readFileSync, readdirSync } from "node:fs";

import { distModule, startBrowser, startServe } from "./serve_support.mjs";

const modules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau"].map(distModule);
const seconds = 10;
const ticksPerSecond = 100;

// CPU seconds used so far by the processes whose command line matches.
function cpuSeconds(matches) {
    let ticks = 0;
    for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
        try {
            const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
            if (!matches(command)) continue;
            const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
            ticks += Number(fields[11]) + Number(fields[12]);
        } catch {
            // The process has ended.
        }
    }
    return ticks / ticksPerSecond;
}
const engineAndChildren = (command) => command.includes("gaugehost.exe") && !command.includes("wine-run");
const wineserver = (command) => command.includes("wineserver");

const started = performance.now();
const serve = await startServe(modules);
const addressed = performance.now();
const browser = await startBrowser();
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: 1 });
await page.goto(serve.address.href);
await page.waitForFunction((count) => {
    const canvases = [...document.querySelectorAll("canvas.gauge")];
    return canvases.length === count && canvases.every((canvas) => {
        const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        return pixels.some((value, index) => index % 4 !== 3 && value !== 0);
    });
}, { timeout: 30000, polling: 10 }, modules.length);
const firstFrames = performance.now();
console.log(`start to address line: ${((addressed - started) / 1000).toFixed(2)} s`);
console.log(`start to every gauge's first frame on the page: ${((firstFrames - started) / 1000).toFixed(2)} s`);

// A second socket from the page moves the speed and the height every 1/30 s
// and counts the frames that come back.
await page.evaluate(() => {
    window.measure = { frames: [0, 0, 0, 0, 0], sent: 0 };
    const socket = new WebSocket(new URL("socket", location.href).href.replace("http:", "ws:"));
    socket.binaryType = "arraybuffer";
    socket.onmessage = (event) => {
        if (typeof event.data !== "string") ++window.measure.frames[new Uint8Array(event.data)[0]];
    };
    socket.onopen = () => {
        window.measure.timer = setInterval(() => {
            const step = ++window.measure.sent;
            socket.send(JSON.stringify({ do: "set", token: 61, value: (step * 7) % 3000 }));
            socket.send(JSON.stringify({ do: "set", token: 73, value: (step * 3) % 3000 }));
        }, 1000 / 30);
    };
});
await new Promise((resolve) => setTimeout(resolve, 1000));
const cpuBefore = [cpuSeconds(engineAndChildren), cpuSeconds(wineserver)];
const framesBefore = await page.evaluate(() => [...window.measure.frames]);
await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
const cpuAfter = [cpuSeconds(engineAndChildren), cpuSeconds(wineserver)];
const framesAfter = await page.evaluate(() => { clearInterval(window.measure.timer); return [...window.measure.frames]; });
const percent = (index) => ((cpuAfter[index] - cpuBefore[index]) / seconds * 100).toFixed(1);
console.log(`CPU over ${seconds} s at 30 frames a second, zoom 4: engine and children ${percent(0)} % of one core, ` +
            `wineserver ${percent(1)} %`);
console.log(`frames a second reaching the page, per gauge: ${framesAfter.map((count, index) =>
    ((count - framesBefore[index]) / seconds).toFixed(1)).join(", ")}`);
const timing = await page.$eval("#timing .summary", (summary) => summary.textContent);
console.log(`engine: ${timing}`);

// Click to log line: the time from the click to the line on the page.
const latencies = [];
const canvas = await page.$('canvas[data-gauge="2"]');
for (let i = 0; i < 20; ++i) {
    const box = await canvas.boundingBox();
    const before = await page.evaluate(() => document.querySelectorAll("#log li").length);
    const latency = await page.evaluate((x, y, before) => new Promise((resolve) => {
        const list = document.querySelector("#log .entries");
        const clicked = performance.now();
        const observer = new MutationObserver(() => {
            if ([...list.querySelectorAll(".text")].some((item) => item.textContent.startsWith("sendEvent"))
                && list.children.length > before) {
                observer.disconnect();
                resolve(performance.now() - clicked);
            }
        });
        observer.observe(list, { childList: true });
        const target = document.querySelector('canvas[data-gauge="2"]');
        const rect = target.getBoundingClientRect();
        target.dispatchEvent(new MouseEvent("click", { clientX: rect.left + x - box.x, clientY: rect.top + y - box.y, bubbles: true }));
    }), box.x + 82, box.y + 402, before);
    latencies.push(latency);
}
latencies.sort((a, b) => a - b);
console.log(`click to log line over ${latencies.length} clicks: median ${latencies[10].toFixed(1)} ms, ` +
            `worst ${latencies.at(-1).toFixed(1)} ms`);

await page.click("#stop");
console.log(`exit status after Stop: ${await serve.ended}`);
await browser.close();
