// Measures the CPU `gaugehost serve` costs with the five gauges at 30
// frames a second (a benchmark, not a test), summed over every process of
// the Wine prefix, in two cases: the variables still and no page open; and
// the page open while the recorded take-off is replayed as a feed at about
// 30 lines a second (1.25 times its own pace, during its take-off roll and
// climb, when the gauges move). Each case runs --runs times (3 by default);
// the median is given, since other work on the machine moves single runs.
//   node tools/gaugehost/page/tests/measure_cpu.mjs [--runs N]
// WINE_PREFIX and GAUGEHOST_EXE choose another prefix and program.
import { parseArgs } from "node:util";

import { describeShares, kinds, prefixCpuPercent } from "./prefix_cpu.mjs";
import { openFedPanel, replayRecording } from "./fed_panel.mjs";
import { panelModules, startServe, winePrefix } from "./serve_support.mjs";

const { values: options } = parseArgs({ options: { runs: { type: "string", default: "3" } } });
const runs = Number(options.runs);
if (!(Number.isInteger(runs) && runs >= 1 && runs <= 20)) throw new Error("--runs must be a whole number from 1 to 20");

const speed = 1.25;             // the recording's ~24 lines a second made ~30
const rollStarts = 20 / speed;  // the recording's first 20 s hold the aircraft still
const seconds = 15;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Variables still, no page: what serve costs only for running.
async function still() {
    const serve = await startServe(panelModules);
    await pause(8000);      // the children start and settle; no page tells when
    const shares = await prefixCpuPercent(winePrefix, seconds);
    await serve.stop();
    return shares;
}

// The page open, the recorded take-off replayed as a feed.
async function fed() {
    const { port, serve, browser } = await openFedPanel();
    const replay = replayRecording(port, speed);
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
