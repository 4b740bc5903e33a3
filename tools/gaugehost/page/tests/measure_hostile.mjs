// Measures `gaugehost serve` against crowding pages (a benchmark, not a
// test): the frames a second that reach a normal page while many other
// pages are connected, the engine's memory while one page stops reading,
// and, with the real limits, the time a real page takes to get in past 16
// pages that read nothing and past 80 connections reopened without the token.
//   node tools/gaugehost/page/tests/measure_hostile.mjs [crowd [PAGES] | behind | silent | hogs]
import net from "node:net";

import { closeMessage, dragSliders, engineMegabytes, openSocket, panelModules as modules, sendText, startBrowser,
         startServe } from "./serve_support.mjs";

const part = process.argv[2];
const crowd = Number(process.argv[3] ?? 100);
const seconds = 10;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Frames of gauge 0 a second reaching a Chromium page, counted by the browser's network events.
async function framesPerSecond(page) {
    const network = await page.createCDPSession();
    await network.send("Network.enable");
    let frames = 0;
    network.on("Network.webSocketFrameReceived", ({ response }) => {
        if (response.opcode !== 2) return;
        const bytes = Buffer.from(response.payloadData, "base64");
        for (let at = 0; at + 8 <= bytes.length; at += 8 + bytes.readUInt16LE(at + 2) * bytes.readUInt16LE(at + 4) * 4)
            if (bytes[at] === 0) ++frames;
    });
    await sleep(seconds * 1000);
    await network.detach();
    return (frames / seconds).toFixed(1);
}

// A Chromium page of `serve` whose speed and height sliders are dragged
// every 1/30 s, as a hand would, so that the gauges draw a new frame each tick.
async function draggedPage(browser, serve) {
    const page = await browser.newPage();
    await page.goto(serve.address.href);
    await page.waitForFunction(() => document.querySelectorAll("canvas.gauge").length === 5, { timeout: 30000 });
    await dragSliders(page);
    await sleep(2000);
    return page;
}

// Seconds from `since` until a real page of `serve` is connected, loaded
// again each time the engine refuses its socket.
async function pageIn(browser, serve, since) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
        const Native = window.WebSocket;
        window.WebSocket = class extends Native {
            constructor(...args) {
                super(...args);
                window.socketOutcome ??= new Promise((resolve) => {
                    this.addEventListener("open", () => resolve("open"));
                    this.addEventListener("close", () => resolve("closed"));
                });
            }
        };
    });
    for (;;) {
        await page.goto(serve.address.href);
        if (await page.evaluate(() => window.socketOutcome) === "open") break;
        await sleep(100);
    }
    await page.close();
    return ((performance.now() - since) / 1000).toFixed(1);
}

const browser = await startBrowser();
if (part === "silent") {
    // 16 pages that read nothing, one of them asking for a new frame each 1/30 s.
    const serve = await startServe(modules);
    const since = performance.now();
    const sockets = [];
    for (let i = 0; i < 16; ++i) sockets.push(await openSocket(serve.address, serve.token));
    sockets.forEach((socket) => socket.pause());
    let step = 0;
    const asking = setInterval(() => sendText(sockets[0], JSON.stringify({ do: "set", token: 61, value: ++step % 300 })), 1000 / 30);
    console.log(`past 16 pages that read nothing: a real page in after ${await pageIn(browser, serve, since)} s`);
    clearInterval(asking);
    sockets.forEach((socket) => socket.destroy());
    await serve.stop();
}
if (part === "hogs") {
    // 80 connections, each opened again as soon as the engine closes it.
    const serve = await startServe(modules);
    let running = true;
    const hog = async () => {
        while (running) {
            await new Promise((resolve) => {
                const socket = net.connect(serve.address.port, "127.0.0.1");
                socket.on("error", () => {});
                socket.on("close", resolve);
            });
        }
    };
    const hogs = Array.from({ length: 80 }, hog);
    await sleep(2000);
    console.log(`past 80 connections without the token: a real page in after ${await pageIn(browser, serve, performance.now())} s`);
    running = false;
    await Promise.all(hogs);
    await serve.stop();
}
if (part === undefined || part === "crowd") {
    const serve = await startServe(modules);
    const page = await draggedPage(browser, serve);
    console.log(`a page alone: ${await framesPerSecond(page)} frames a second of gauge 0`);
    const sockets = [];
    let refused = 0;
    for (let i = 0; i < crowd; ++i) {
        try {
            const socket = await openSocket(serve.address, serve.token);
            socket.resume();
            sockets.push(socket);
        } catch {
            ++refused;
        }
    }
    await sleep(2000);
    console.log(`with ${crowd} more pages asked for (${sockets.length} connected and reading, ${refused} refused): ` +
                `${await framesPerSecond(page)} frames a second of gauge 0; engine ${engineMegabytes(serve).toFixed(0)} MB`);
    sockets.forEach((socket) => socket.destroy());
    await page.close();
    await serve.stop();
}

// Every variable held by hand is in each variables message, twice a second.
const held = Array.from({ length: 1000 }, (_, i) => ["--set", `${20000 + i}=${i}`]).flat();
if (part === undefined || part === "behind") {
    for (const extra of [[], held]) {
        const serve = await startServe([...modules, ...extra]);
        const page = await draggedPage(browser, serve);
        const socket = await openSocket(serve.address, serve.token);
        socket.pause();
        let closed = false;
        socket.on("close", () => { closed = true; });
        const samples = [];
        for (let t = 0; t <= 60; t += 10) {
            samples.push(`${t} s ${engineMegabytes(serve).toFixed(0)} MB`);
            if (t < 60) await sleep(10000);
        }
        // Reading again shows whether the engine has closed it, and why.
        const tail = [];
        socket.on("data", (chunk) => tail.push(chunk));
        socket.resume();
        await sleep(3000);
        const close = closeMessage(Buffer.concat(tail));
        console.log(`a page that stops reading, ${extra.length / 2} more variables held: ${samples.join(", ")}; ` +
                    `${closed ? `closed by the engine${close ? ` (${close.code} "${close.reason}")` : ""}` : "still open"}`);
        socket.destroy();
        await page.close();
        await serve.stop();
    }
}
await browser.close();
