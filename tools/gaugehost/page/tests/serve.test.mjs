// The serve page in a real browser: the five gauges and a crashing module on
// one panel, moved, clicked and linked; and the engine's refusals. Each test
// has a page of its own, in a browser context of its own, on the engine as
// it started (variable 329 at 0, no links); Stop has an engine of its own.
import assert from "node:assert/strict";
import http from "node:http";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { after, afterEach, before, beforeEach, describe, test } from "node:test";

import { allSettled, differingPixels, distModule, downloader, engineMessages, fixtureModule, isLogOf, isVariable,
         panelModules as modules, projectRoot, renderShown, requestLimitMs, showGauge, startBrowser, startServe,
         unansweredAfter, untilFrame, zoomTo, stopFromPage } from "./serve_support.mjs";

const flaps = 2;
const crashing = modules.length;
const scratch = path.join("build", "page-tests", "captures");

// One request to the engine with the headers given; resolves to its status and body.
function request(address, target, headers = {}) {
    return new Promise((resolve, reject) => {
        const call = http.request({ host: "127.0.0.1", port: address.port, path: target, headers }, (response) => {
            let body = "";
            response.on("data", (chunk) => { body += chunk; });
            response.on("end", () => resolve({ status: response.statusCode, body }));
        });
        call.on("upgrade", (response, socket) => { socket.destroy(); resolve({ status: response.statusCode, body: "" }); });
        call.on("error", reject);
        unansweredAfter(call, requestLimitMs);
        call.end();
    });
}

const upgrade = { Connection: "Upgrade", Upgrade: "websocket", "Sec-WebSocket-Version": "13",
                  "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==" };

// A page of its own on `serve`, in a browser context of its own, with the
// engine's messages to it heard; resolves once the hello and every gauge's
// first status have come, the page at zoom 4 (beyond this panel's fit), where
// the pixels and clicks below are.
async function openPage(browser, serve, gauges) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
    const messages = await engineMessages(page);
    await page.goto(serve.address.href);
    await allSettled(messages, gauges);
    await zoomTo(page, 4);
    return { context, page, messages, hello: messages.seen.find((message) => message.is === "hello") };
}

describe("gaugehost serve", () => {
    let serve, stoppable, browser;
    let context, page, messages;

    before(async () => {
        await mkdir(path.join(projectRoot, scratch), { recursive: true });
        // Stop's engine of its own starts beside the one the others share.
        [serve, stoppable, browser] = await Promise.all([
            startServe([...modules, fixtureModule("crashing_update"), "--set", "61=1000"]),
            startServe([distModule("VE3q3.MORLA.gau")]), startBrowser()]);
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
        await stoppable?.stop();
    });

    beforeEach(async () => {
        let hello;
        ({ context, page, messages, hello } = await openPage(browser, serve, modules.length + 1));
        // What an earlier test left: its links, the flap handle moved.
        const mark = messages.count;
        for (const button of await page.$$(".links li button")) await button.click();
        if (hello.links.length)
            await messages.waitFor((message) => message.is === "links" && message.links.length === 0, { since: mark });
        if (hello.variables.some((variable) => variable.token === 329 && variable.value !== 0)) {
            await setVariable(329, 0);
            await messages.waitFor(isVariable(329, 0), { since: mark });
        }
    });

    afterEach(async () => { await context?.close(); });

    // The handle's top edge: the row 8 above the first of its near-black
    // (0, 0, 3) interior pixels in column 20, as the page shows it at zoom 4.
    const handleTop = () => page.evaluate((gauge) => {
        const canvas = document.querySelector(`canvas[data-gauge="${gauge}"]`);
        const column = canvas.getContext("2d").getImageData(20 * 4 + 1, 0, 1, canvas.height).data;
        for (let row = 0; row * 4 + 1 < canvas.height; ++row) {
            const at = (row * 4 + 1) * 4;
            if (column[at] === 0 && column[at + 1] === 0 && column[at + 2] === 3) return row - 8;
        }
        return -1;
    }, flaps);
    // The handle's top edge once it has come to `row`, looked at again at each new frame.
    const handleTopAt = (row) => untilFrame(messages, flaps, handleTop, (top) => top === row);

    // The first log entry with `text` (of `gauge`, when given) from message `since` on.
    const logged = (text, since, gauge) => messages.waitFor(isLogOf(text, gauge), { since, what: `log ${text}` });

    const typeInto = async (selector, value) => {
        const field = await page.$(selector);
        await field.click({ clickCount: 3 });
        await field.type(String(value));
        await field.press("Enter");
    };
    const setVariable = (token, value) => typeInto(`.variable[data-token="${token}"] input.value`, value);

    test("all five gauges run side by side, the crashing module shows check's words in its place", async () => {
        const views = await page.$$eval("figure.view", (views) =>
            views.map((view) => ({ status: view.dataset.status, error: view.querySelector(".error").textContent })));
        assert.deepEqual(views.slice(0, modules.length).map((view) => view.status), Array(modules.length).fill("running"));
        assert.equal(views[crashing].status, "crashed");
        assert.match(views[crashing].error, /^onUpdate crashed: access violation \(0xC0000005\) at crashing_update\.gau\+0x[0-9A-F]+$/);
        // The others still draw: the speed tape at 1000 shows its red labels.
        const lit = await page.evaluate(() => {
            const canvas = document.querySelector('canvas[data-gauge="0"]');
            const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            return pixels.some((value, index) => index % 4 === 0 && value > 128 && pixels[index + 2] < 64);
        });
        assert.ok(lit, "the speed tape draws");

        // Restart tries again, in a new child, and meets the same fault.
        await showGauge(page, crashing);
        const mark = messages.count;
        await page.click(`figure.view[data-gauge="${crashing}"] .buttons button`);
        const restart = await logged("restart", mark, crashing);
        await logged(/^onUpdate crashed: /, messages.seen.indexOf(restart), crashing);
    });

    test("a gauge's PNG is what its render command draws, the panel's holds each at its place at 1x on the board", async () => {
        const download = await downloader(browser, page);
        const size = (png) => [png.readUInt32BE(16), png.readUInt32BE(20)];
        const typePlace = async (gauge, place) => {
            await showGauge(page, gauge);
            for (const [name, value] of Object.entries(place)) await typeInto(`figure.view[data-gauge="${gauge}"] .place-${name}`, value);
        };
        // Rendered side by side, then each gauge's view shown and taken.
        const renders = await Promise.all(Array.from({ length: crashing }, (_, gauge) => renderShown(page, gauge, scratch)));
        const rendered = renders.map(({ png }) => png);
        for (let gauge = 0; gauge < crashing; ++gauge) {
            const { command, png } = renders[gauge];
            await showGauge(page, gauge);
            const differing = await untilFrame(messages, gauge, async () => {
                const capture = await download(`figure.view[data-gauge="${gauge}"] .capture`);
                assert.equal(capture.name, command.split(" ").at(-1));
                assert.deepEqual(size(capture.png), size(png));
                return differingPixels(page, png, { png: capture.png });
            });
            assert.equal(differing, 0, command);
        }

        // The last gauge typed in below the others, so the places differ in x and in y.
        await typePlace(crashing - 1, { x: 3, y: 400 });
        const panel = await download("#panel-png");
        assert.equal(panel.name, "panel.png");
        // The gauges' boxes on the board, in gauge pixels (the board holds their captions too).
        const board = await page.$$eval(".board .place", (places) => {
            const zoom = parseInt(document.getElementById("zoom-label").textContent, 10);
            const edge = (start, size) => Math.max(...places.map((place) => parseFloat(place.style[start]) + parseFloat(place.style[size]))) / zoom;
            return [edge("left", "width"), edge("top", "height")];
        });
        assert.deepEqual(size(panel.png), board);
        for (let gauge = 0; gauge < crashing; ++gauge) {
            const place = await page.$eval(`figure.view[data-gauge="${gauge}"] .place-fields`, (fields) =>
                ({ x: Number(fields.querySelector(".place-x").value), y: Number(fields.querySelector(".place-y").value) }));
            assert.equal(await differingPixels(page, rendered[gauge], { png: panel.png, ...place, opaqueOnly: true }), 0,
                         `gauge ${gauge} at (${place.x}, ${place.y})`);
        }
    });

    test("variable 329 moves the handle to the rows the geometry gives", async () => {
        for (const [value, topEdge] of [[8189, 78.98], [16383, 147.0], [0, 11.0]]) {
            await setVariable(329, value);
            assert.equal(await handleTopAt(Math.floor(topEdge)), Math.floor(topEdge), `at ${value}`);
        }
    });

    test("a click in the 15A box logs its event, and with a link moves the handle", async () => {
        const canvas = await page.$(`canvas[data-gauge="${flaps}"]`);
        let mark = messages.count;
        await canvas.click({ offset: { x: 20 * 4 + 2, y: 100 * 4 + 2 } });
        await logged("click (20, 100) in mouse area 4, flags 0x20000000 (click)", mark, flaps);
        // Without a link, the line says so, and which link would move the handle.
        await logged("sendEvent 0x100A2 8189: no variable takes event 0x100A2; --link 0x100A2=329 stores it in variable 329 (flap handle)",
                     mark, flaps);
        assert.equal(await handleTop(), 11, "without a link the handle stays");

        mark = messages.count;
        await page.type("#link-event", "0x100A2");
        await page.type("#link-token", "329");
        await page.click("#link-add");
        await messages.waitFor((message) => message.is === "links" && message.links.length === 1, { since: mark });
        mark = messages.count;
        await canvas.click({ offset: { x: 20 * 4 + 2, y: 100 * 4 + 2 } });
        await logged("variable 329 = 8189 (linked to event 0x100A2)", mark);
        assert.equal(await handleTopAt(78), 78);
    });

    test("without the token, or from another host or origin, the engine answers 403 and nothing else", async () => {
        const { address, token } = serve;
        const own = `127.0.0.1:${address.port}`;
        const cases = [
            ["no token", "/", {}],
            ["no token, a page file", "/main.js", {}],
            ["a wrong token", `/?token=${"x".repeat(token.length)}`, {}],
            ["a wrong token in the path", `/${token.slice(1)}x/`, {}],
            ["another Host", `/${token}/`, { Host: `localhost:${address.port}` }],
            ["another Origin", `/${token}/`, { Origin: "http://example.com" }],
            ["a file outside the page", `/${token}/..%2Fgaugehost.exe`, {}],
            ["the socket without the token", "/socket", upgrade],
            ["the socket from another origin", `/${token}/socket`, { ...upgrade, Origin: "http://example.com" }],
            ["the socket from another Host", `/${token}/socket`, { ...upgrade, Host: "evil.example:80" }],
        ];
        for (const [what, target, headers] of cases) {
            const answer = await request(address, target, { Host: own, ...headers });
            assert.deepEqual(answer, { status: 403, body: "" }, what);
        }
        assert.equal((await request(address, `/${token}/`, { Host: own })).status, 200, "the page itself");

        const stranger = await context.newPage();
        const response = await stranger.goto(`http://${own}/`);
        assert.equal(response.status(), 403);
        assert.equal(response.headers()["content-length"], "0");
    });

    test("Stop ends every gauge with onKill and the engine exits 0", async () => {
        const { context, page, messages } = await openPage(browser, stoppable, 1);
        try {
            await stopFromPage(page);
            await messages.waitFor((message) => message.is === "stopped");
            const flapLog = messages.seen.filter((message) => message.is === "log")
                .flatMap((message) => message.entries).filter((entry) => entry.gauge === 0).map((entry) => entry.text);
            assert.match(flapLog.at(-2), /^unregisterMouseRects 0x/);
            assert.match(flapLog.at(-1), /^killElements 0x/);
            assert.equal(await stoppable.ended, 0);
        } finally {
            await context.close();
        }
    });
});
