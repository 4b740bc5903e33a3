// Measures `gaugehost serve` with the five gauges, as the README reports it
// (a benchmark, not a test): start to first frame on the page, the CPU the
// prefix's processes use (prefix_cpu.mjs) while two sliders are dragged,
// the frames that reach the page, the page's main-thread busy time in
// Chromium at the fit zoom with a strip chart of four variables,
// slider-to-pixels and click-to-log latency.
//   node tools/gaugehost/page/tests/measure.mjs
import { describeShares, prefixCpuPercent } from "./prefix_cpu.mjs";
import { dragSliders, panelModules as modules, startBrowser, startServe, winePrefix, stopFromPage } from "./serve_support.mjs";

const seconds = 10;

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
const zoom = parseInt(await page.$eval("#zoom-label", (label) => label.textContent), 10);
// A strip chart of four variables on screen, as a panel maker watches them.
for (const token of [2, 61, 73, 329]) await page.click(`.variable[data-token="${token}"] input.plot`);
await page.click('#below .tab[data-tab="Plots"]');

// The page's main-thread busy time (Chromium's TaskDuration) while `during` runs, as a percentage of one core.
const metrics = await page.createCDPSession();
await metrics.send("Performance.enable");
const busySeconds = async () => (await metrics.send("Performance.getMetrics")).metrics.find(({ name }) => name === "TaskDuration").value;

// The prefix's CPU over `seconds` s, and the page's main thread's busy share of one core then.
async function cpuPercent() {
    const busyBefore = await busySeconds();
    const shares = await prefixCpuPercent(winePrefix, seconds);
    return { shares, page: ((await busySeconds() - busyBefore) / seconds * 100).toFixed(1) };
}
const steady = await cpuPercent();
console.log(`CPU over ${seconds} s at 30 frames a second, fit zoom ${zoom}, a strip chart of 4 variables, ` +
            `variables still: ${describeShares(steady.shares)}; page main thread ${steady.page} %`);

// The speed and height sliders are dragged every 1/30 s, as a hand on the
// page would; the page's socket frames are counted through the browser's own
// network events.
const network = await page.createCDPSession();
await network.send("Network.enable");
// frames[gauge], then the binary and text messages.
const frames = [0, 0, 0, 0, 0, 0, 0];
network.on("Network.webSocketFrameReceived", ({ response }) => {
    if (response.opcode !== 2) return ++frames[6];
    ++frames[5];
    const bytes = Buffer.from(response.payloadData, "base64");
    for (let offset = 0; offset + 8 <= bytes.length; offset += 8 + bytes.readUInt16LE(offset + 2) * bytes.readUInt16LE(offset + 4) * 4)
        ++frames[bytes[offset]];
});
await dragSliders(page);
await new Promise((resolve) => setTimeout(resolve, 1000));
const framesBefore = [...frames];
const dragging = await cpuPercent();
const framesAfter = [...frames];
await page.evaluate(() => clearInterval(window.dragging));
console.log(`CPU over ${seconds} s, speed and height dragged every frame: ${describeShares(dragging.shares)}; ` +
            `page main thread ${dragging.page} %`);
const perSecond = framesAfter.map((count, index) => ((count - framesBefore[index]) / seconds).toFixed(1));
console.log(`frames a second reaching the page, per gauge: ${perSecond.slice(0, 5).join(", ")}; ` +
            `binary messages a second ${perSecond[5]}, text messages a second ${perSecond[6]}`);
const timing = await page.$$eval("#timing caption", (captions) => captions.map((caption) => caption.textContent));
console.log(timing.join("\n"));

// Slider to pixels: the time from a move of the speed slider to a change
// of the speed tape's pixels on its canvas, looked at every animation frame.
const slides = [];
for (let i = 0; i < 20; ++i) {
    slides.push(await page.evaluate((value) => new Promise((resolve) => {
        const canvas = document.querySelector('canvas[data-gauge="0"]');
        const context = canvas.getContext("2d");
        const pixels = () => context.getImageData(0, 0, canvas.width, canvas.height).data;
        const before = pixels();
        const slider = document.querySelector('.variable[data-token="61"] input.slider');
        const moved = performance.now();
        slider.value = value;
        slider.dispatchEvent(new Event("input"));
        const look = () => {
            const now = pixels();
            if (now.some((byte, index) => byte !== before[index])) resolve(performance.now() - moved);
            else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
    }), 200 + (i % 2) * 800));
}
slides.sort((a, b) => a - b);
console.log(`slider move to new pixels over ${slides.length} moves: median ${slides[10].toFixed(1)} ms, worst ${slides.at(-1).toFixed(1)} ms`);

// Click to log line: the time from the click to the line on the page.
const latencies = [];
for (let i = 0; i < 20; ++i) {
    latencies.push(await page.evaluate((zoom) => new Promise((resolve) => {
        const list = document.querySelector("#log .entries");
        const before = list.children.length;
        const clicked = performance.now();
        const observer = new MutationObserver(() => {
            if (list.children.length > before && list.querySelector(".text").textContent.startsWith("sendEvent")) {
                observer.disconnect();
                resolve(performance.now() - clicked);
            }
        });
        observer.observe(list, { childList: true });
        // The 15A box, gauge pixel (20, 100).
        const target = document.querySelector('canvas[data-gauge="2"]');
        const rect = target.getBoundingClientRect();
        target.dispatchEvent(new MouseEvent("click", { clientX: rect.left + 20 * zoom + 2, clientY: rect.top + 100 * zoom + 2, bubbles: true }));
    }), zoom));
    await new Promise((resolve) => setTimeout(resolve, 100));
}
console.log(`click latencies in order: ${latencies.map((ms) => ms.toFixed(0)).join(" ")}`);
latencies.sort((a, b) => a - b);
console.log(`click to log line over ${latencies.length} clicks: median ${latencies[10].toFixed(1)} ms, ` +
            `worst ${latencies.at(-1).toFixed(1)} ms`);

await stopFromPage(page);
console.log(`exit status after Stop: ${await serve.ended}`);
await browser.close();
