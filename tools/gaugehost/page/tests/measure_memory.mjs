// Measures the engine's memory over a long feed (a benchmark, not a test):
// `gaugehost serve --feed` with the five gauges and the page open, while the
// recorded take-off is replayed over and over at its own pace for --minutes
// (10 by default); the engine's resident memory is given every 30 s.
//   node tools/gaugehost/page/tests/measure_memory.mjs [--minutes N]
import { parseArgs } from "node:util";

import { openFedPanel, replayRecording } from "./fed_panel.mjs";
import { engineMegabytes } from "./serve_support.mjs";

const { values: options } = parseArgs({ options: { minutes: { type: "string", default: "10" } } });
const minutes = Number(options.minutes);
if (!(minutes > 0 && minutes <= 120)) throw new Error("--minutes must be a number above 0 and at most 120");

const { port, serve, browser } = await openFedPanel();

const end = performance.now() + minutes * 60000;
let replay;
const replayAgain = () => {
    if (performance.now() >= end) return;
    replay = replayRecording(port);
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
