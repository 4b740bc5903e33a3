// Measures the CPU `gaugehost serve` costs with the five gauges at 30
// frames a second (a benchmark, not a test), summed over every process of
// the Wine prefix, in two cases: the variables still and no page open; and
// the page open while the recorded take-off is replayed as a feed at about
// 30 lines a second (1.25 times its own pace, during its take-off roll and
// climb, when the gauges move). Each case runs --runs times (3 by default);
// the median is given, since other work on the machine moves single runs.
//   node tools/gaugehost/page/tests/measure_cpu.mjs [--runs N]
// WINE_PREFIX and GAUGEHOST_EXE choose another prefix and program.
import { spawn } from "node:child_process";
import dgram from "node:dgram";
import path from "node:path";
import { parseArgs } from "node:util";

import { describeShares, kinds, prefixCpuPercent } from "./prefix_cpu.mjs";
import { allRunning, distModule, projectRoot, startBrowser, startServe, winePrefix } from "./serve_support.mjs";

const { values: options } = parseArgs({ options: { runs: { type: "string", default: "3" } } });
const runs = Number(options.runs);
if (!(Number.isInteger(runs) && runs >= 1 && runs <= 20)) throw new Error("--runs must be a whole number from 1 to 20");

const modules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau"].map(distModule);
const recording = path.join(projectRoot, "tools/gaugehost/feed/tests/takeoff-phnl.recording");
const replayScript = path.join(projectRoot, "tools/gaugehost/feed/replay.mjs");
const speed = 1.25;             // the recording's ~24 lines a second made ~30
const rollStarts = 20 / speed;  // the recording's first 20 s hold the aircraft still
const seconds = 15;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function freePort() {
    const probe = dgram.createSocket("udp4");
    await new Promise((resolve) => probe.bind(0, "127.0.0.1", resolve));
    const { port } = probe.address();
    await new Promise((resolve) => probe.close(resolve));
    return port;
}

// Variables still, no page: what serve costs only for running.
async function still() {
    const serve = await startServe(modules);
    await pause(8000);      // the children start and settle; no page tells when
    const shares = await prefixCpuPercent(winePrefix, seconds);
    await serve.stop();
    return shares;
}

// The page open, the recorded take-off replayed as a feed.
async function fed() {
    const port = await freePort();
    const serve = await startServe([...modules, "--feed", `udp:${port}`]);
    const browser = await startBrowser();
    const page = await browser.newPage();
    await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: 1 });
    await page.goto(serve.address.href);
    await allRunning(page, modules.length);
    const replay = spawn(process.execPath, [replayScript, "--port", String(port), "--speed", String(speed), recording],
                         { stdio: "ignore" });
    await pause(rollStarts * 1000);
    const shares = await prefixCpuPercent(winePrefix, seconds);
    replay.kill();
    await browser.close();
    await serve.stop();
    return shares;
}

function median(list) {
    const sorted = [...list].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

for (const [name, measure] of [["variables still, no page", still],
                               [`feed at ~30 lines a second, page open`, fed]]) {
    const results = [];
    for (let run = 0; run < runs; ++run) {
        results.push(await measure());
        console.log(`${name}, run ${run + 1}: ${describeShares(results.at(-1))}`);
    }
    const medians = Object.fromEntries(["total", ...kinds].map((kind) => [kind, median(results.map((r) => r[kind]))]));
    console.log(`${name}, median of ${runs} over ${seconds} s each: ${describeShares(medians)}`);
}
