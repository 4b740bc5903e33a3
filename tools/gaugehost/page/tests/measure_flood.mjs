// What 20000 variables requested from the page cost: the variables
// messages' size and the page's frame rate, before and after. Run by hand
// from a built tree: node tools/gaugehost/page/tests/measure_flood.mjs
// (GAUGEHOST_EXE names another build's program to compare).
import { openPanel, stopFromPage } from "./serve_support.mjs";

const seconds = 3;

const { serve, browser, page } = await openPanel([], 1400);

const network = await page.createCDPSession();
await network.send("Network.enable");
let sizes = [];
network.on("Network.webSocketFrameReceived", ({ response }) => {
    if (response.opcode === 1 && response.payloadData.startsWith('{"is":"variables"')) sizes.push(response.payloadData.length);
});

// The page's frames a second and the variables messages over `seconds`.
async function measure(when) {
    sizes = [];
    const rate = await page.evaluate((seconds) => new Promise((resolve) => {
        let frames = 0;
        const start = performance.now();
        const count = () => (performance.now() - start < seconds * 1000 ? (++frames, requestAnimationFrame(count))
                                                                         : resolve(frames / seconds));
        requestAnimationFrame(count);
    }), seconds);
    const largest = Math.max(0, ...sizes);
    console.log(`${when}: page ${rate.toFixed(1)} frames a second; ${(sizes.length / seconds).toFixed(1)} variables ` +
                `messages a second, largest ${largest} bytes`);
}

await measure("before");
// 20000 new tokens on a second socket of the page's origin; then until a
// fresh socket's hello shows the engine has taken them all.
const waited = await page.evaluate(async () => {
    const url = new URL("socket", location.href);
    url.protocol = "ws:";
    const open = () => new Promise((resolve) => {
        const socket = new WebSocket(url);
        socket.onopen = () => resolve(socket);
    });
    const flood = await open();
    for (let i = 0; i < 20000; ++i) flood.send(JSON.stringify({ do: "set", token: 100000 + i, value: i }));
    flood.send(JSON.stringify({ do: "set", token: 100000, value: -5 }));
    const start = performance.now();
    for (;;) {
        const probe = await open();
        const hello = await new Promise((resolve) => { probe.onmessage = (event) => resolve(JSON.parse(event.data)); });
        probe.close();
        if (hello.variables.some((variable) => variable.token === 100000 && variable.value === -5) || performance.now() - start > 60000) {
            flood.close();
            return { ms: performance.now() - start, variables: hello.variables.length };
        }
    }
});
console.log(`the engine had taken the 20001 requests ${waited.ms.toFixed(0)} ms after they were sent; ` +
            `${waited.variables} variables`);
await measure("after");
await stopFromPage(page);
await serve.ended;
await browser.close();
