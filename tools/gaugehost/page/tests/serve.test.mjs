// The serve page in a real browser: the five gauges and a crashing module on
// one panel, moved, clicked and linked; and the engine's refusals.
import assert from "node:assert/strict";
import http from "node:http";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { differingPixels, distModule, downloader, fixtureModule, projectRoot, renderShown, showGauge, startBrowser, startServe,
         untilSame, zoomTo } from "./serve_support.mjs";

const modules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau"].map(distModule);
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
        call.end();
    });
}

const upgrade = { Connection: "Upgrade", Upgrade: "websocket", "Sec-WebSocket-Version": "13",
                  "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==" };

describe("gaugehost serve", () => {
    let serve, browser, page, download;

    before(async () => {
        await mkdir(path.join(projectRoot, scratch), { recursive: true });
        serve = await startServe([...modules, fixtureModule("crashing_update"), "--set", "61=1000"]);
        browser = await startBrowser();
        page = await browser.newPage();
        await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
        await page.goto(serve.address.href);
        await page.waitForFunction((count) =>
            [...document.querySelectorAll("figure.view")].filter((view) => view.dataset.status !== "starting").length === count,
            { timeout: 30000 }, modules.length + 1);
        // The pixels and clicks below are at zoom 4, beyond this panel's fit.
        await zoomTo(page, 4);
        download = await downloader(browser, page);
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    // The colour of gauge pixel (x, y) as the page shows it at zoom 4.
    const pixel = (gauge, x, y) => page.evaluate((gauge, x, y) => {
        const canvas = document.querySelector(`canvas[data-gauge="${gauge}"]`);
        return [...canvas.getContext("2d").getImageData(x * 4 + 1, y * 4 + 1, 1, 1).data.slice(0, 3)];
    }, gauge, x, y);

    // The handle's top edge: the row 8 above the first of its near-black (0, 0, 3) interior pixels.
    const handleTop = async () => {
        for (let row = 0; row < 187; ++row)
            if ((await pixel(flaps, 20, row)).join() === "0,0,3") return row - 8;
        return -1;
    };

    const logged = (text) => page.waitForFunction((text) =>
        [...document.querySelectorAll("#log li .text")].some((item) => item.textContent === text), { timeout: 5000 }, text);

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
        // The others still draw: the speed tape at 1000 shows red.
        // The others still draw: the speed tape at 1000 shows its red labels.
        const lit = await page.evaluate(() => {
            const canvas = document.querySelector('canvas[data-gauge="0"]');
            const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            return pixels.some((value, index) => index % 4 === 0 && value > 128 && pixels[index + 2] < 64);
        });
        assert.ok(lit, "the speed tape draws");

        // Restart tries again, in a new child, and meets the same fault.
        await showGauge(page, crashing);
        await page.click(`figure.view[data-gauge="${crashing}"] .buttons button`);
        await logged("restart");
        await page.waitForFunction((index) => {
            const log = [...document.querySelectorAll(`#log li[data-gauge="${index}"] .text`)].map((item) => item.textContent);
            return log[0].startsWith("onUpdate crashed: ") && log.indexOf("restart") > 0;
        }, { timeout: 30000 }, crashing);
    });

    test("a gauge's PNG is what its render command draws, the panel's holds each at its place at 1x on the ground", async () => {
        const size = (png) => [png.readUInt32BE(16), png.readUInt32BE(20)];
        const typePlace = async (gauge, place) => {
            await showGauge(page, gauge);
            for (const [name, value] of Object.entries(place)) await typeInto(`figure.view[data-gauge="${gauge}"] .place-${name}`, value);
        };
        const rendered = [];
        for (let gauge = 0; gauge < crashing; ++gauge) {
            const { command, png } = await renderShown(page, gauge, scratch);
            rendered.push(png);
            await showGauge(page, gauge);
            const differing = await untilSame(async () => {
                const capture = await download(`figure.view[data-gauge="${gauge}"] .capture`);
                assert.equal(capture.name, command.split(" ").at(-1));
                assert.deepEqual(size(capture.png), size(png));
                return differingPixels(page, png, { png: capture.png });
            });
            assert.equal(differing, 0, command);
        }

        // The last gauge typed in below the others, so the places differ in x and in y.
        const last = crashing - 1;
        const placeOf = (gauge) => page.$eval(`figure.view[data-gauge="${gauge}"] .place-fields`, (fields) =>
            ({ x: Number(fields.querySelector(".place-x").value), y: Number(fields.querySelector(".place-y").value) }));
        const before = await placeOf(last);
        await typePlace(last, { x: 3, y: 200 });
        const panel = await download("#panel-png");
        assert.equal(panel.name, "panel.png");
        const board = await page.$eval(".board", (board) => {
            const zoom = parseInt(document.getElementById("zoom-label").textContent, 10);
            return [parseFloat(board.style.width) / zoom, parseFloat(board.style.height) / zoom];
        });
        assert.deepEqual(size(panel.png), board);
        for (let gauge = 0; gauge < crashing; ++gauge) {
            const place = await placeOf(gauge);
            assert.equal(await differingPixels(page, rendered[gauge], { png: panel.png, ...place, opaqueOnly: true }), 0,
                         `gauge ${gauge} at (${place.x}, ${place.y})`);
        }
        await typePlace(last, before);
    });

    test("variable 329 moves the handle to the rows the geometry gives", async () => {
        for (const [value, topEdge] of [[0, 11.0], [8189, 78.98], [16383, 147.0]]) {
            await setVariable(329, value);
            await page.waitForFunction(async () => true);
            let top = -1;
            for (let tries = 0; tries < 40 && top !== Math.floor(topEdge); ++tries) top = await handleTop();
            assert.equal(top, Math.floor(topEdge), `at ${value}`);
        }
    });

    test("a click in the 15A box logs its event, and with a link moves the handle", async () => {
        await setVariable(329, 0);
        const canvas = await page.$(`canvas[data-gauge="${flaps}"]`);
        await canvas.click({ offset: { x: 20 * 4 + 2, y: 100 * 4 + 2 } });
        await logged("click (20, 100) in mouse area 4, flags 0x20000000 (click)");
        await logged("sendEvent 0x100A2 8189");
        assert.equal(await handleTop(), 11, "without a link the handle stays");

        await page.type("#link-event", "0x100A2");
        await page.type("#link-token", "329");
        await page.click("#link-add");
        await page.waitForFunction(() => document.querySelectorAll(".links li").length === 1);
        await canvas.click({ offset: { x: 20 * 4 + 2, y: 100 * 4 + 2 } });
        await logged("variable 329 = 8189 (linked to event 0x100A2)");
        let top = -1;
        for (let tries = 0; tries < 40 && top !== 78; ++tries) top = await handleTop();
        assert.equal(top, 78);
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

        const stranger = await browser.newPage();
        const response = await stranger.goto(`http://${own}/`);
        assert.equal(response.status(), 403);
        assert.equal(response.headers()["content-length"], "0");
        await stranger.close();
    });

    test("Stop ends every gauge with onKill and the engine exits 0", async () => {
        await page.click("#stop");
        await page.waitForFunction(() => document.getElementById("connection").dataset.state === "stopped");
        const flapLog = await page.$$eval(`#log li[data-gauge="${flaps}"] .text`, (items) => items.map((item) => item.textContent));
        assert.match(flapLog[1], /^unregisterMouseRects 0x/);
        assert.match(flapLog[0], /^killElements 0x/);
        assert.equal(await serve.ended, 0);
    });
});
