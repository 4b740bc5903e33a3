// The engine against peers that hold on or misbehave: idle connections past
// the request time limit, the caps on connections and pages, a page that
// stops reading, methods and headers it refuses, the headers and icon it
// serves, a port in use; and the real page still works afterwards.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import net from "node:net";
import { after, before, describe, test } from "node:test";

import { closeMessage, engineMegabytes, openSocket, panelModules as modules, runGaugehost, startBrowser,
         startServe } from "./serve_support.mjs";

// As `help serve` gives them.
const maxConnections = 64, maxPages = 16, requestSeconds = 5, behindSeconds = 10;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A raw connection to the engine; `bytes` gathers what it answers, `ended` when it closes.
function connect(port) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, "127.0.0.1");
        const opened = performance.now();
        const connection = { socket, bytes: Buffer.alloc(0) };
        socket.on("data", (chunk) => { connection.bytes = Buffer.concat([connection.bytes, chunk]); });
        connection.ended = new Promise((done) => socket.on("close", () => done((performance.now() - opened) / 1000)));
        socket.on("error", () => {});
        socket.once("connect", () => resolve(connection));
        socket.once("error", reject);
    });
}

// `text` sent whole on a connection of its own; resolves to the answer's
// status, headers (names in lower case, repeats joined) and body once the
// engine closes the connection.
async function exchange(port, text) {
    const connection = await connect(port);
    connection.socket.end(text);
    await connection.ended;
    const answer = connection.bytes.toString("latin1");
    const split = answer.indexOf("\r\n\r\n");
    const [statusLine, ...lines] = answer.slice(0, split).split("\r\n");
    const headers = {};
    for (const line of lines) {
        const [name, value] = [line.slice(0, line.indexOf(":")).toLowerCase(), line.slice(line.indexOf(":") + 1).trim()];
        headers[name] = headers[name] === undefined ? value : `${headers[name]}, ${value}`;
    }
    return { status: Number(statusLine.split(" ")[1]), headers, body: answer.slice(split + 4) };
}

// The bytes the engine's side of a connection has not yet had acknowledged, from the kernel's table.
function unsentBytes(serverPort, peerPort) {
    const hex = (port) => Number(port).toString(16).toUpperCase().padStart(4, "0");
    for (const line of readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1)) {
        const fields = line.trim().split(/\s+/);
        if (fields[1]?.endsWith(`:${hex(serverPort)}`) && fields[2]?.endsWith(`:${hex(peerPort)}`))
            return parseInt(fields[4].split(":")[0], 16);
    }
    return -1;
}

describe("gaugehost serve against hostile peers", () => {
    let serve, browser, page, own;
    const violations = [];

    // The real page, its sliders dragged every 1/30 s so that every tick has new frames.
    const openPage = async () => {
        page = await browser.newPage();
        page.on("console", (message) => { if (message.type() === "error") violations.push(message.text()); });
        await page.goto(serve.address.href);
        await page.waitForFunction(() => document.getElementById("connection").dataset.state === "connected" &&
                                         document.querySelectorAll("canvas.gauge").length === 5, { timeout: 30000 });
    };

    before(async () => {
        serve = await startServe(modules);
        own = `127.0.0.1:${serve.address.port}`;
        browser = await startBrowser();
        await openPage();
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("connections past the cap are answered 503, idle ones closed past the request time limit", async () => {
        const idle = [];
        for (let i = 0; i < maxConnections + 6; ++i) idle.push(await connect(serve.address.port));
        const refusal = await exchange(serve.address.port, `GET /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\n\r\n`);
        assert.equal(refusal.status, 503, "a request beyond the cap");
        const seconds = await Promise.all(idle.map((connection) => connection.ended));
        const refused = idle.filter((connection) => connection.bytes.toString().startsWith("HTTP/1.1 503 "));
        assert.ok(refused.length >= 6, `${refused.length} idle connections beyond the cap answered 503`);
        for (const [index, connection] of idle.entries()) {
            if (refused.includes(connection)) continue;
            assert.equal(connection.bytes.length, 0, "an idle connection is closed without an answer");
            assert.ok(seconds[index] > requestSeconds - 1 && seconds[index] < requestSeconds + 5,
                      `an idle connection closed after ${seconds[index].toFixed(1)} s`);
        }
        const page = await exchange(serve.address.port, `GET /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`);
        assert.equal(page.status, 200, "the page once the idle connections are gone");

        const help = await runGaugehost(["help", "serve"]);
        for (const number of [maxConnections, maxPages, requestSeconds])
            assert.match(help.stdout.toString(), new RegExp(`\\b${number}\\b`), `help serve gives ${number}`);
    });

    test("pages past the cap are answered 503", async () => {
        const sockets = [];
        let refusal;
        while (!refusal && sockets.length < maxPages + 2) {
            try {
                const socket = await openSocket(serve.address, serve.token);
                socket.resume();
                sockets.push(socket);
            } catch (error) {
                refusal = error.message;
            }
        }
        sockets.forEach((socket) => socket.destroy());
        assert.equal(refusal, "the engine answered 503");
        assert.equal(sockets.length + 1, maxPages, "the browser's page and the sockets opened by hand");
    });

    test("a page that stops reading is closed with a reason, the engine's memory stays bounded", async () => {
        await page.evaluate(() => {
            let step = 0;
            window.dragging = setInterval(() => {
                ++step;
                for (const [token, by] of [[61, 7], [73, 3]]) {
                    const slider = document.querySelector(`.variable[data-token="${token}"] input.slider`);
                    slider.value = (step * by) % 3000;
                    slider.dispatchEvent(new Event("input"));
                }
            }, 1000 / 30);
        });
        const megabytes = engineMegabytes(serve);
        const socket = await openSocket(serve.address, serve.token);
        const bytes = [];
        socket.on("data", (chunk) => bytes.push(chunk));
        const ended = new Promise((resolve) => socket.on("close", resolve));
        // Not reading until the kernel's buffers are full and the engine's
        // write waits (nothing more leaves for 5 s), then past the time a
        // page may fall behind; reading again then gives the rest of the
        // message under way, the close message and its reason. A machine
        // too busy to fill the buffers in time gets another round.
        let grown = 0, closed = false;
        for (let round = 0; round < 3 && !closed; ++round) {
            socket.pause();
            let unsent = -1, changed = performance.now();
            for (let tries = 0; tries < 30 && (unsent <= 0 || performance.now() - changed < 5000); ++tries) {
                await sleep(1000);
                const now = unsentBytes(serve.address.port, socket.localPort);
                if (now !== unsent) changed = performance.now();
                unsent = now;
            }
            await sleep(changed + (behindSeconds + 4) * 1000 - performance.now());
            grown = Math.max(grown, engineMegabytes(serve) - megabytes);
            socket.resume();
            closed = await Promise.race([ended.then(() => true), sleep(8000).then(() => false)]);
        }
        await page.evaluate(() => clearInterval(window.dragging));
        assert.ok(closed, "the engine closed the page");
        assert.deepEqual(closeMessage(Buffer.concat(bytes)),
                         { code: 1013, reason: "the page fell too far behind the engine's messages" });
        assert.ok(grown < 64, `the engine grew by ${grown.toFixed(0)} MB`);
    });

    test("HEAD has no body, other methods are refused with 405, a second Host or Origin with 400", async () => {
        const get = await exchange(serve.address.port, `GET /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`);
        const socket = `/${serve.token}/socket`;
        const upgrade = "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n" +
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
        const cases = [
            ["HEAD of the page", `HEAD /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\n`, 200],
            ["POST", `POST /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\nContent-Length: 2\r\n\r\n{}`, 405],
            ["PUT of a page file", `PUT /${serve.token}/main.js HTTP/1.1\r\nHost: ${own}\r\nContent-Length: 0\r\n`, 405],
            ["DELETE", `DELETE /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\n`, 405],
            ["OPTIONS", `OPTIONS /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\n`, 405],
            ["POST to the socket", `POST ${socket} HTTP/1.1\r\nHost: ${own}\r\nOrigin: http://${own}\r\n${upgrade}`, 405],
            ["another Host after the engine's", `GET /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\nHost: evil.example\r\n`, 400],
            ["the engine's Host after another", `GET /${serve.token}/ HTTP/1.1\r\nHost: evil.example\r\nHost: ${own}\r\n`, 400],
            ["another Origin after the engine's",
             `GET ${socket} HTTP/1.1\r\nHost: ${own}\r\nOrigin: http://${own}\r\nOrigin: http://evil.example\r\n${upgrade}`, 400],
        ];
        for (const [what, text, status] of cases) {
            const answer = await exchange(serve.address.port, text.includes("\r\n\r\n") ? text : `${text}\r\n`);
            assert.equal(answer.status, status, what);
            if (status === 405) assert.equal(answer.headers.allow, "GET, HEAD", what);
            if (what.startsWith("HEAD")) {
                assert.equal(answer.body, "", what);
                assert.equal(answer.headers["content-length"], String(get.body.length), what);
            }
        }
    });

    test("every answer carries the page's policy, and the icon is served without the token", async () => {
        const policy = `default-src 'self'; connect-src 'self' ws://${own}; frame-ancestors 'none'; ` +
                       "base-uri 'none'; form-action 'none'";
        for (const target of [`/${serve.token}/`, `/${serve.token}/main.js`, "/", "/favicon.ico"]) {
            const { headers } = await exchange(serve.address.port, `GET ${target} HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`);
            assert.equal(headers["content-security-policy"], policy, target);
            assert.equal(headers["x-content-type-options"], "nosniff", target);
            assert.equal(headers["referrer-policy"], "no-referrer", target);
        }
        const icon = await exchange(serve.address.port, `GET /favicon.ico HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`);
        assert.equal(icon.status, 200);
        assert.equal(icon.headers["content-type"], "image/x-icon");
        // The dial as the browser decodes it: clear corners, a light rim, a dark face, the needle at its centre.
        const pixels = await page.evaluate(async () => {
            const bitmap = await createImageBitmap(await (await fetch("/favicon.ico")).blob());
            const canvas = Object.assign(document.createElement("canvas"), { width: bitmap.width, height: bitmap.height });
            const context = canvas.getContext("2d");
            context.drawImage(bitmap, 0, 0);
            const at = (x, y) => [...context.getImageData(x, y, 1, 1).data];
            return { size: [bitmap.width, bitmap.height], corner: at(0, 0), rim: at(8, 0), face: at(3, 11), needle: at(8, 7) };
        });
        assert.deepEqual(pixels, { size: [16, 16], corner: [0, 0, 0, 0], rim: [0xdd, 0xdd, 0xdd, 255],
                                   face: [0x1b, 0x1d, 0x21, 255], needle: [0xff, 0x99, 0x33, 255] });
    });

    test("a second engine on the same port says the port is in use", async () => {
        const second = await runGaugehost(["serve", modules[0], "--port", String(serve.address.port)]);
        assert.equal(second.code, 2);
        assert.equal(second.stderr, `gaugehost: cannot listen on ${own}: the port is in use\n`);
    });

    test("afterwards the real page still connects and gets frames, with nothing refused by its policy", async () => {
        await page.close();
        await openPage();
        const lit = await page.waitForFunction(() => [...document.querySelectorAll("canvas.gauge")].every((canvas) => {
            const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            return pixels.some((value, index) => index % 4 !== 3 && value !== 0);
        }), { timeout: 30000 });
        assert.ok(await lit.jsonValue());
        assert.deepEqual(violations, []);
    });
});
