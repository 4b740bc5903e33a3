// The engine against peers that hold on or misbehave, with its time limits
// made short by serve's options: connections that never show the token,
// idle ones past the request time, the caps on connections and pages,
// pages that stop reading or let too many messages wait, binary messages,
// methods and headers it refuses, the headers and icon it serves, a port in
// use; and the real page still works afterwards. `help serve` gives the
// real limits.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, describe, test } from "node:test";

import { closeMessage, dragSliders, engineMegabytes, engineMessages, isLogOf, openSocket, panelModules as modules,
         partOptions, runGaugehost, sendText, startBrowser, startServe } from "./serve_support.mjs";

// As `help serve` gives them: the caps, and each limit's option and default.
const maxConnections = 64, maxPages = 16, maxUnproven = 64;
const defaults = { "--token-time": 2, "--request-time": 5, "--behind-time": 10, "--page-queue": 8, "--close-time": 20 };
// The limits of the engine under test.
const limits = { "--token-time": 1, "--request-time": 2, "--behind-time": 2, "--close-time": 4 };
const limitArgs = Object.entries(limits).flat().map(String);

// A raw connection to the engine; `bytes` gathers what it answers, `ended`
// resolves to the seconds from its opening to its closing.
function connect(port) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, "127.0.0.1");
        const opened = performance.now();
        const connection = { socket, bytes: Buffer.alloc(0) };
        socket.on("data", (chunk) => {
            connection.bytes = Buffer.concat([connection.bytes, chunk]);
            if (!connection.answeredAt && connection.bytes.includes("\r\n\r\n")) connection.answeredAt = performance.now();
            connection.answered?.();
        });
        connection.ended = new Promise((done) => socket.on("close", () => {
            connection.closedAt = performance.now();
            done((connection.closedAt - opened) / 1000);
        }));
        socket.on("error", () => {});
        socket.once("connect", () => resolve(connection));
        socket.once("error", reject);
    });
}

// `text` sent on a connection of its own, which is kept open; resolves once
// the answer's header has come, to the connection and the answer's status.
async function ask(port, text) {
    const connection = await connect(port);
    connection.socket.write(text);
    await new Promise((resolve) => {
        connection.answered = () => { if (connection.answeredAt) resolve(); };
        connection.ended.then(resolve);
    });
    return { connection, status: Number(connection.bytes.toString("latin1").split(" ")[1]) };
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

// A page's socket opened by hand that reads nothing: `bytes` gathers what
// it takes once resumed, `ended` resolves when its connection ends.
async function silentPage(serve) {
    const socket = await openSocket(serve.address, serve.token);
    socket.pause();
    const page = { socket, bytes: [] };
    socket.on("data", (chunk) => page.bytes.push(chunk));
    socket.on("error", () => {});
    page.ended = new Promise((resolve) => socket.on("close", resolve));
    return page;
}

// A real page of `engine` in `browser`, connected, its five gauges shown;
// its messages heard, and its console's errors added to `violations`.
async function realPage(browser, engine, violations) {
    const opened = await browser.newPage();
    opened.on("console", (message) => { if (message.type() === "error") violations.push(message.text()); });
    const heard = await engineMessages(opened);
    await opened.goto(engine.address.href);
    await opened.waitForFunction(() => document.getElementById("connection").dataset.state === "connected" &&
                                       document.querySelectorAll("canvas.gauge").length === 5, { timeout: 30000 });
    return { page: opened, messages: heard };
}

const peers = "gaugehost serve against hostile peers";
describe(peers, partOptions(peers), () => {
    let serve, browser, page, messages, own;
    const violations = [];
    const openPage = (engine = serve) => realPage(browser, engine, violations);

    before(async () => {
        serve = await startServe([...modules, ...limitArgs]);
        own = `127.0.0.1:${serve.address.port}`;
        browser = await startBrowser();
        ({ page, messages } = await openPage());
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("help serve gives the caps and each limit's default", async () => {
        const help = (await runGaugehost(["help", "serve"])).stdout.toString();
        for (const number of [maxConnections, maxPages])
            assert.match(help, new RegExp(`\\b${number}\\b`), `help serve gives ${number}`);
        for (const [option, initial] of Object.entries(defaults))
            assert.match(help, new RegExp(`\\n  ${option} \\w+ [^]*?\\(default\\s+${initial}\\)`), `${option} ${initial}`);
    });

    test("connections that do not show the token are closed after the token time, the oldest at once beyond the cap", async () => {
        const idle = [];
        for (let i = 0; i < maxUnproven + 6; ++i) idle.push(await connect(serve.address.port));
        const seconds = await Promise.all(idle.map((connection) => connection.ended));
        const tokenSeconds = limits["--token-time"];
        assert.ok(idle.every((connection) => connection.bytes.length === 0), "closed without an answer");
        const early = seconds.filter((time) => time < tokenSeconds - 0.1);
        assert.ok(early.length >= 6, `${early.length} closed to make room`);
        for (const time of seconds.filter((time) => time >= tokenSeconds - 0.1))
            assert.ok(time < tokenSeconds + 5, `an idle connection closed after ${time.toFixed(1)} s`);
    });

    test("connections that show the token are kept to the request time, and answered 503 beyond the cap", async () => {
        // Asked 16 at a time, so that never more of them wait without the
        // token than the engine keeps.
        const asked = [];
        while (asked.length < maxConnections + 6) {
            const batch = Math.min(16, maxConnections + 6 - asked.length);
            asked.push(...await Promise.all(Array.from({ length: batch }, () =>
                ask(serve.address.port, `GET /${serve.token}/main.js HTTP/1.1\r\nHost: ${own}\r\n\r\n`))));
        }
        const kept = asked.filter(({ status }) => status === 200), refused = asked.filter(({ status }) => status === 503);
        assert.equal(kept.length + refused.length, asked.length);
        for (const { connection } of kept) {
            await connection.ended;
            const idle = (connection.closedAt - connection.answeredAt) / 1000;
            assert.ok(idle > limits["--request-time"] - 0.1, `a kept connection closed after ${idle.toFixed(1)} s idle`);
        }
        // At no moment more kept than the cap; and while all were kept at
        // once (a slow machine may let the first go before the last came),
        // the real page's socket, and what is left of its loading, held some
        // places and the rest were refused.
        const moments = kept.flatMap(({ connection }) => [[connection.answeredAt, 1], [connection.closedAt, -1]])
            .sort((a, b) => a[0] - b[0] || a[1] - b[1]);
        let open = 0, most = 0;
        for (const [, step] of moments) most = Math.max(most, open += step);
        assert.ok(most <= maxConnections, `${most} kept at once`);
        if (Math.max(...kept.map(({ connection }) => connection.answeredAt)) < Math.min(...kept.map(({ connection }) => connection.closedAt)))
            assert.ok(kept.length < maxConnections && kept.length >= maxConnections - 8, `${kept.length} kept`);
        const answer = await exchange(serve.address.port, `GET /${serve.token}/ HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`);
        assert.equal(answer.status, 200, "the page once the idle connections are gone");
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

    test("80 connections reopened without the token as fast as they close keep no real page out", async () => {
        let running = true, opened = 0, crowding;
        const crowded = new Promise((resolve) => { crowding = resolve; });
        const hog = async () => {
            while (running) {
                const connection = await connect(serve.address.port).catch(() => null);
                if (!connection) continue;
                if (++opened === 2 * maxUnproven) crowding();
                await connection.ended;
                assert.equal(connection.bytes.length, 0);
            }
        };
        const hogs = Array.from({ length: 80 }, hog);
        try {
            await crowded;
            const other = await openPage();
            await other.page.close();
        } finally {
            running = false;
            await Promise.all(hogs);
        }
    });

    test("a binary message from a page is refused with 1003 and the page closed", async () => {
        const closed = await page.evaluate(() => new Promise((resolve) => {
            const socket = new WebSocket(`ws://${location.host}${location.pathname}socket`);
            socket.onopen = () => socket.send(new Uint8Array([0x7b, 0x7d]));
            socket.onclose = ({ code, reason }) => resolve({ code, reason });
        }));
        assert.deepEqual(closed, { code: 1003, reason: "the engine takes text messages only" });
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
            assert.equal(answer.headers["cross-origin-resource-policy"], "same-origin", what);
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
        const targets = [[`/${serve.token}/`, 200], [`/${serve.token}/main.js`, 200], [`/${serve.token}/none.js`, 404],
                         ["/", 403], [`/?token=${serve.token}`, 302], ["/favicon.ico", 200]];
        for (const [target, status] of targets) {
            const answer = await exchange(serve.address.port, `GET ${target} HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`);
            assert.equal(answer.status, status, target);
            assert.equal(answer.headers["content-security-policy"], policy, target);
            assert.equal(answer.headers["x-content-type-options"], "nosniff", target);
            assert.equal(answer.headers["referrer-policy"], "no-referrer", target);
            assert.equal(answer.headers["cross-origin-resource-policy"], "same-origin", target);
        }
        const icon = await exchange(serve.address.port, `GET /favicon.ico HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`);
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
        ({ page, messages } = await openPage());
        const lit = await page.waitForFunction(() => [...document.querySelectorAll("canvas.gauge")].every((canvas) => {
            const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            return pixels.some((value, index) => index % 4 !== 3 && value !== 0);
        }), { timeout: 30000 });
        assert.ok(await lit.jsonValue());
        assert.deepEqual(violations, []);
    });
});

// Beside the rest, with an engine, its limits as short, and a browser of its own.
const stopped = "pages that stop reading";
describe(stopped, partOptions(stopped), () => {
    let serve, browser, page, messages;
    const violations = [];
    const openPage = () => realPage(browser, serve, violations);

    before(async () => {
        [serve, browser] = await Promise.all([startServe([...modules, ...limitArgs]), startBrowser()]);
        ({ page, messages } = await openPage());
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("pages that read nothing are closed, told why, and their places are another page's at once", async () => {
        const megabytes = engineMegabytes(serve);
        await dragSliders(page);
        const mark = messages.count;
        // Every place but the real page's, held by pages that read nothing.
        const silent = [];
        for (;;) {
            const held = await silentPage(serve).catch((error) => assert.match(error.message, /503/));
            if (!held) break;
            silent.push(held);
        }
        assert.ok(silent.length >= maxPages / 2, `${silent.length} pages that read nothing`);
        const reason = `the page took no message for ${limits["--behind-time"]} s`;
        const closed = (seen) => seen.slice(mark).flatMap((message) => (message.is === "log" ? message.entries : []))
            .filter((entry) => entry.text === `a page was closed: ${reason}`).length;
        await messages.until((seen) => closed(seen) === silent.length, { what: "the silent pages closed" });
        // One only paused takes the rest of the message under way and the close message.
        silent[0].socket.resume();
        await silent[0].ended;
        assert.deepEqual(closeMessage(Buffer.concat(silent[0].bytes)), { code: 1013, reason });
        const other = await openPage();
        await other.page.close();
        await page.evaluate(() => clearInterval(window.dragging));
        // The others' connections end too, once they read or the close time has passed.
        for (const { socket } of silent) socket.resume();
        await Promise.all(silent.map(({ ended }) => ended));
        assert.ok(engineMegabytes(serve) - megabytes < 64, "the engine's memory stays bounded");
        assert.deepEqual(violations, []);
    });
});

// Beside the rest, with an engine and a browser of its own.
const queue = "a page that lets too many messages wait";
describe(queue, partOptions(queue), () => {
    let browser;
    const violations = [];
    before(async () => { browser = await startBrowser(); });
    after(async () => { await browser?.close(); });

    test("a page that lets too many messages wait is closed and told why", async () => {
        const queued = await startServe([...modules, "--page-queue", String(1 / 32), "--behind-time", "600",
                                         "--request-time", "1"]);
        try {
            const reader = await realPage(browser, queued, violations);
            const mark = reader.messages.count;
            const silent = await silentPage(queued);
            // The page that reads nothing asks for a new frame and 64 variables of its own each 1/30 s.
            let step = 0;
            const asking = setInterval(() => {
                sendText(silent.socket, JSON.stringify({ do: "set", token: 61, value: ++step % 300 }));
                for (let i = 0; i < 64; ++i) sendText(silent.socket, JSON.stringify({ do: "set", token: 30000 + i, value: step }));
            }, 1000 / 30);
            const reason = "the page let more than 32 KB of messages wait";
            await reader.messages.waitFor(isLogOf(`a page was closed: ${reason}`), { since: mark, what: "the page closed" })
                .finally(() => clearInterval(asking));
            silent.socket.resume();
            await silent.ended;
            assert.deepEqual(closeMessage(Buffer.concat(silent.bytes)), { code: 1013, reason });
            await reader.page.close();
            assert.deepEqual(violations, []);
        } finally {
            await queued.stop();
        }
    });
});
