// Measures `gaugehost serve` against crowding pages (a benchmark, not a
// test): the frames a second that reach a normal page while many other
// pages are connected, and the engine's memory while one page stops reading.
//   node tools/gaugehost/page/tests/measure_hostile.mjs [crowd [PAGES] | behind]
import { closeMessage, dragSliders, engineMegabytes, openSocket, panelModules as modules, startBrowser,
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

const browser = await startBrowser();
if (part !== "behind") {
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
if (part !== "crowd") {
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
