// Measures `gaugehost serve --feed` with the five gauges (a benchmark, not
// a test): the CPU of every process of the build's Wine prefix (the engine,
// its children, wineserver, winedevice.exe and the rest) with no feed and
// with lines coming at 30 a second and at about 10,000, the frames reaching
// the page during that flood, the time from a line's sending on loopback to
// the new pixels of the speed tape on the page, and the lines a second the
// feed reads while 100,000 come faster than it can.
//   node tools/gaugehost/page/tests/measure_feed.mjs
import dgram from "node:dgram";
import { describeShares, prefixCpuPercent } from "./prefix_cpu.mjs";
import { openFedPanel } from "./fed_panel.mjs";
import { winePrefix } from "./serve_support.mjs";

const seconds = 10;
const cpuPercent = async (during) => describeShares(await prefixCpuPercent(winePrefix, seconds, during));

const { port, serve, browser, page } = await openFedPanel();
await new Promise((resolve) => setTimeout(resolve, 2000));

const socket = dgram.createSocket("udp4");
let time = 1;
const line = (speed) => `${(time += 0.0333).toFixed(3)},${speed.toFixed(2)},${(time * 2).toFixed(2)},1362,5456`;
const sendLine = (text) => new Promise((resolve) => socket.send(`${text}\n`, port, "127.0.0.1", resolve));

console.log(`CPU over ${seconds} s, no line coming: ${await cpuPercent()}`);
console.log(`CPU over ${seconds} s, 30 lines a second: ${await cpuPercent(async () => {
    const end = performance.now() + seconds * 1000;
    for (let i = 0; performance.now() < end; ++i) {
        await sendLine(line(40 + (i % 200)));
        await new Promise((resolve) => setTimeout(resolve, 1000 / 30));
    }
})}`);

// A flood of about 10,000 lines a second: the CPU, and the frames a second
// reaching the page (binary socket messages, counted by the browser).
const network = await page.createCDPSession();
await network.send("Network.enable");
let binary = 0;
network.on("Network.webSocketFrameReceived", ({ response }) => { if (response.opcode === 2) ++binary; });
const quiet = binary;
await new Promise((resolve) => setTimeout(resolve, 5000));
const quietRate = (binary - quiet) / 5;
let floodRate = 0;
console.log(`CPU over ${seconds} s, about 10,000 lines a second: ${await cpuPercent(async () => {
    const end = performance.now() + seconds * 1000;
    const from = binary;
    for (let i = 0; performance.now() < end; ++i) {
        await Promise.all(Array.from({ length: 100 }, (_, k) => sendLine(line(40 + ((i + k) % 200)))));
        await new Promise((resolve) => setTimeout(resolve, 10));
    }
    floodRate = (binary - from) / seconds;
})}`);
const counts = await page.$$eval("#feed dd[data-drop]", (cells) => cells.map((cell) => `${cell.dataset.drop} ${cell.textContent}`));
console.log(`frame messages a second reaching the page: ${quietRate.toFixed(1)} before, ${floodRate.toFixed(1)} during ` +
            `the flood; dropped: ${counts.join(", ")}`);
await network.detach();
await new Promise((resolve) => setTimeout(resolve, 2000));

// A line's sending to the speed tape's new pixels, on the machine's one clock.
const latencies = [];
for (let i = 0; i < 40; ++i) {
    await page.evaluate(() => {
        const canvas = document.querySelector('canvas[data-gauge="0"]');
        window.before = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    });
    const changed = page.evaluate(() => new Promise((resolve) => {
        const canvas = document.querySelector('canvas[data-gauge="0"]');
        const look = () => {
            const now = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            if (now.length !== window.before.length || now.some((value, at) => value !== window.before[at])) resolve(Date.now());
            else setTimeout(look, 1);
        };
        look();
    }));
    const sent = Date.now();
    await sendLine(line(i % 2 ? 60 : 140));
    latencies.push((await changed) - sent);
    await new Promise((resolve) => setTimeout(resolve, 150));
}
latencies.sort((a, b) => a - b);
console.log(`line sent to new speed tape pixels over ${latencies.length} lines: median ${latencies[20]} ms, ` +
            `worst ${latencies.at(-1)} ms`);

// The feed's reads (lines taken and dropped by a reason of its own) from
// one feed report to another, on the browser's clock, while a flood of
// 100,000 lines keeps its socket full: from the first report that counts
// some to the last but one that counts more (the last may end early).
const reports = [];
const feedNetwork = await page.createCDPSession();
await feedNetwork.send("Network.enable");
feedNetwork.on("Network.webSocketFrameReceived", ({ timestamp, response }) => {
    if (response.opcode !== 1 || !response.payloadData.startsWith('{"is":"feed"')) return;
    const feed = JSON.parse(response.payloadData);
    const dropped = Object.entries(feed.dropped).filter(([reason]) => reason !== "unread");
    reports.push({ seconds: timestamp, read: feed.lines + dropped.reduce((sum, [, count]) => sum + count, 0),
                   unread: feed.dropped.unread });
});
await new Promise((resolve) => setTimeout(resolve, 1000));
const first = reports.at(-1);
await Promise.all(Array.from({ length: 100000 }, (_, i) => sendLine(line(40 + (i % 200)))));
await new Promise((resolve) => setTimeout(resolve, 3000));
const growing = reports.filter((report, at) => at > 0 && report.read > reports[at - 1].read);
const [from, to] = [growing[0], growing.at(-2)];
const last = reports.at(-1);
console.log(`a flood of 100,000 lines: the feed read ${((to.read - from.read) / (to.seconds - from.seconds) / 1000).toFixed(1)}k ` +
            `lines a second over ${(to.seconds - from.seconds).toFixed(1)} s; ${last.read - first.read} read, ` +
            `${last.unread === null ? "an uncounted number" : last.unread - first.unread} lost before it read them`);
await feedNetwork.detach();
socket.close();
await browser.close();
await serve.stop();
