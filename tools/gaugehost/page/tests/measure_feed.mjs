// Measures `gaugehost serve --feed` with the five gauges (a benchmark, not
// a test): the CPU of every process of the build's Wine prefix (the engine,
// its children, wineserver, winedevice.exe and the rest) with no feed and
// with lines coming at 30 a second and at about 10,000, the frames reaching
// the page during that flood, and the time from a line's sending on
// loopback to the new pixels of the speed tape on the page.
// With --minutes N instead: the resident memory of the engine and of every
// process of the prefix, every 30 s, and their CPU, over N minutes of the
// recorded take-off replayed again and again at its recorded spacing.
//   node tools/gaugehost/page/tests/measure_feed.mjs [--minutes N]
import { spawn } from "node:child_process";
import dgram from "node:dgram";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

import { allRunning, distModule, projectRoot, startBrowser, startServe, winePrefix } from "./serve_support.mjs";

const modules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau"].map(distModule);
const seconds = 10;
const ticksPerSecond = 100;
const pageBytes = 4096;
const { minutes } = parseArgs({ options: { minutes: { type: "string" } } }).values;
if (minutes !== undefined && !(Number(minutes) > 0 && Number(minutes) <= 120)) {
    console.error("measure_feed: --minutes must be a number above 0 and at most 120");
    process.exit(2);
}

// The prefix's processes now, by kind: CPU seconds so far and resident MB.
function prefixProcesses() {
    const kinds = Object.fromEntries(["engine", "children", "wineserver", "other"].map((kind) => [kind, { cpu: 0, megabytes: 0 }]));
    for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
        try {
            const environment = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
            if (!environment.includes(`WINEPREFIX=${winePrefix}`)) continue;
            const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
            const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
            const kind = command.includes("__serve-module") ? "children"
                : command.includes("gaugehost.exe") && !command.includes("wine-run") ? "engine"
                : command.includes("wineserver") ? "wineserver" : "other";
            kinds[kind].cpu += (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
            kinds[kind].megabytes += Number(fields[21]) * pageBytes / 2 ** 20;
        } catch {
            // The process has ended.
        }
    }
    return kinds;
}

function cpuSeconds() {
    return Object.fromEntries(Object.entries(prefixProcesses()).map(([kind, { cpu }]) => [kind, cpu]));
}

function cpuShares(before, after, spent) {
    const shares = Object.fromEntries(Object.keys(after).map((kind) => [kind, (after[kind] - before[kind]) / spent * 100]));
    const total = Object.values(shares).reduce((a, b) => a + b, 0);
    return `${total.toFixed(1)} % of one core (engine ${shares.engine.toFixed(1)}, children ${shares.children.toFixed(1)}, ` +
           `wineserver ${shares.wineserver.toFixed(1)}, other ${shares.other.toFixed(1)})`;
}

async function cpuPercent(during = async () => {}) {
    const before = cpuSeconds();
    const started = performance.now();
    await during();
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, seconds * 1000 - (performance.now() - started))));
    return cpuShares(before, cpuSeconds(), (performance.now() - started) / 1000);
}

// The recorded take-off replayed at its own spacing until `minutes` have
// passed, a line of resident memory every 30 s.
async function memoryOverFeed(page, port) {
    const recording = path.join(projectRoot, "tools/gaugehost/feed/tests/takeoff-phnl.recording");
    const replayer = path.join(projectRoot, "tools/gaugehost/feed/replay.mjs");
    const end = performance.now() + Number(minutes) * 60000;
    let replay, replays = 0;
    const replayAgain = () => {
        if (performance.now() >= end) return;
        ++replays;
        replay = spawn("node", [replayer, "--port", String(port), recording], { stdio: "ignore" });
        replay.on("exit", replayAgain);
    };
    const megabytes = (kinds) => {
        const all = Object.values(kinds).reduce((sum, { megabytes }) => sum + megabytes, 0);
        return { engine: kinds.engine.megabytes, children: kinds.children.megabytes, all };
    };
    const samples = [];
    const before = cpuSeconds();
    const started = performance.now();
    replayAgain();
    for (let at = 0; ; at += 30) {
        const kinds = prefixProcesses();
        samples.push(megabytes(kinds));
        const { engine, children, all } = samples.at(-1);
        const feed = await page.$eval("#feed", (section) => `${section.dataset.lines} lines, time ${section.dataset.time}`);
        console.log(`${String(at).padStart(4)} s: engine ${engine.toFixed(1)} MB, children ${children.toFixed(1)} MB, ` +
                    `every process of the prefix ${all.toFixed(1)} MB; ${feed}`);
        if (performance.now() >= end) break;
        await new Promise((resolve) => setTimeout(resolve, Math.min(30000, end - performance.now())));
    }
    const spent = (performance.now() - started) / 1000;
    replay.removeAllListeners("exit");
    replay.kill();
    const range = (kind) => {
        const values = samples.map((one) => one[kind]);
        return `${Math.min(...values).toFixed(1)} to ${Math.max(...values).toFixed(1)} MB ` +
               `(first ${values[0].toFixed(1)}, last ${values.at(-1).toFixed(1)})`;
    };
    console.log(`over ${(spent / 60).toFixed(1)} minutes, ${replays} replays: engine ${range("engine")}; ` +
                `every process of the prefix ${range("all")}`);
    console.log(`CPU over the feed: ${cpuShares(before, cpuSeconds(), spent)}`);
}

const probe = dgram.createSocket("udp4");
await new Promise((resolve) => probe.bind(0, "127.0.0.1", resolve));
const port = probe.address().port;
await new Promise((resolve) => probe.close(resolve));

const serve = await startServe([...modules, "--feed", `udp:${port}`]);
const browser = await startBrowser();
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 1000, deviceScaleFactor: 1 });
await page.goto(serve.address.href);
await allRunning(page, modules.length);
await new Promise((resolve) => setTimeout(resolve, 2000));

if (minutes !== undefined) {
    await memoryOverFeed(page, port);
    await browser.close();
    await serve.stop();
    process.exit(0);
}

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
socket.close();
await browser.close();
await serve.stop();
