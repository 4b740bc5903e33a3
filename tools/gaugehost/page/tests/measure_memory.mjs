// Measures the engine's memory over a long feed (a benchmark, not a test):
// `gaugehost serve --feed` with the five gauges and the page open, while the
// recorded take-off is replayed over and over at its own pace for --minutes
// (10 by default); the engine's resident memory is given every 30 s.
//   node tools/gaugehost/page/tests/measure_memory.mjs [--minutes N]
import { spawn } from "node:child_process";
import dgram from "node:dgram";
import path from "node:path";
import { parseArgs } from "node:util";

import { allRunning, distModule, engineMegabytes, projectRoot, startBrowser, startServe } from "./serve_support.mjs";

const { values: options } = parseArgs({ options: { minutes: { type: "string", default: "10" } } });
const minutes = Number(options.minutes);
if (!(minutes > 0 && minutes <= 120)) throw new Error("--minutes must be a number above 0 and at most 120");

const modules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau"].map(distModule);
const recording = path.join(projectRoot, "tools/gaugehost/feed/tests/takeoff-phnl.recording");
const replayScript = path.join(projectRoot, "tools/gaugehost/feed/replay.mjs");

const probe = dgram.createSocket("udp4");
await new Promise((resolve) => probe.bind(0, "127.0.0.1", resolve));
const { port } = probe.address();
await new Promise((resolve) => probe.close(resolve));

const serve = await startServe([...modules, "--feed", `udp:${port}`]);
const browser = await startBrowser();
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: 1 });
await page.goto(serve.address.href);
await allRunning(page, modules.length);

const end = performance.now() + minutes * 60000;
let replay;
const replayAgain = () => {
    if (performance.now() >= end) return;
    replay = spawn(process.execPath, [replayScript, "--port", String(port), recording], { stdio: "ignore" });
    replay.on("exit", replayAgain);
};
replayAgain();
const samples = [];
for (let minute = 0; performance.now() < end; minute += 0.5) {
    samples.push(engineMegabytes(serve));
    console.log(`${minute.toFixed(1)} min: engine ${samples.at(-1).toFixed(1)} MB`);
    await new Promise((resolve) => setTimeout(resolve, 30000));
}
replay?.removeAllListeners("exit");
replay?.kill();
console.log(`engine memory over ${minutes} min of feed: first ${samples[0].toFixed(1)} MB, ` +
            `last ${samples.at(-1).toFixed(1)} MB, most ${Math.max(...samples).toFixed(1)} MB`);
await browser.close();
await serve.stop();
