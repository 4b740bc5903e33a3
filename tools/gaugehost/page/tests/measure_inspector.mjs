// Measures what the element inspector costs (a benchmark, not a test): with
// the height readout's height dragged every frame, its compose time and the
// element reports that reach the page, first with nobody inspecting, then
// with the page inspecting it; and how soon a gauge pointed at is named.
//   node tools/gaugehost/page/tests/measure_inspector.mjs
import { dragSliders, openPanel } from "./serve_support.mjs";

const height = 1;
const seconds = 10;

const { serve, browser, page } = await openPanel();

// The page's socket messages, through the browser's own network events:
// the newest timing report, and the element reports' count and bytes.
const network = await page.createCDPSession();
await network.send("Network.enable");
let timing = null;
const reports = { count: 0, bytes: 0 };
network.on("Network.webSocketFrameReceived", ({ response }) => {
    if (response.opcode !== 1) return;
    const text = response.payloadData;
    if (text.startsWith('{"is":"timing"')) timing = JSON.parse(text);
    else if (text.startsWith('{"is":"elements"')) {
        ++reports.count;
        reports.bytes += Buffer.byteLength(text);
    }
});

// Over `seconds` s: the height readout's mean compose time, and the element reports a second and their mean size.
async function measure() {
    const composeOf = () => timing.gauges[height].timing.compose;
    const wait = (s) => new Promise((resolve) => setTimeout(resolve, s * 1000));
    await wait(1);
    const before = composeOf(), counted = { ...reports };
    await wait(seconds);
    const after = composeOf();
    const calls = after.calls - before.calls;
    const meanUs = (after.meanUs * after.calls - before.meanUs * before.calls) / calls;
    const count = reports.count - counted.count;
    return `compose ${meanUs.toFixed(1)} µs mean over ${calls} frames; ` +
           `${(count / seconds).toFixed(1)} element reports a second, ${count ? ((reports.bytes - counted.bytes) / count).toFixed(0) : 0} bytes each`;
}

await dragSliders(page);
console.log(`nobody inspecting: ${await measure()}`);
await page.keyboard.press("i");
const box = await page.$eval(`canvas.gauge[data-gauge="${height}"]`, (canvas) => {
    const { left, top, width, height } = canvas.getBoundingClientRect();
    return { x: left + width / 2, y: top + height / 2 };
});
// From pointing at a gauge nobody inspects to the element named in the pane.
const pointed = performance.now();
await page.mouse.move(box.x, box.y);
await page.waitForFunction(() => document.getElementById("inspector").dataset.element, { polling: "mutation" });
console.log(`pointing at the height readout to its element named: ${(performance.now() - pointed).toFixed(0)} ms`);
console.log(`the height readout inspected: ${await measure()}`);
await page.evaluate(() => clearInterval(window.dragging));
await browser.close();
await serve.stop();
