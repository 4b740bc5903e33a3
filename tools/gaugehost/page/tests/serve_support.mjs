// Starts `gaugehost serve` as a user does (through Wine) and a headless
// Chromium to look at its page. CTest gives the places in the environment.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import { mkdtemp, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import path from "node:path";
import readline from "node:readline";

export { openSocket, rebuilt, requestLimitMs, unansweredAfter } from "../../tests/engine_support.mjs";

// CTest sets these; run by hand from a built tree, the defaults are the build's own.
export const projectRoot = process.env.PROJECT_ROOT ?? path.resolve(import.meta.dirname, "../../../..");
const build = path.join(projectRoot, "build");
const env = {
    PAGE_TEST_PACKAGES: path.join(build, "tools/gaugehost/page/tests"),
    WINE_RUN: path.join(projectRoot, "cmake/wine-run"),
    WINE_PREFIX: path.join(build, "wine-prefix"),
    GAUGEHOST_EXE: path.join(build, "tools/gaugehost/gaugehost.exe"),
    GAUGEHOST_FIXTURES: path.join(build, "tools/gaugehost/tests/fixtures"),
    ...process.env,
};
const require = createRequire(path.join(env.PAGE_TEST_PACKAGES, "package.json"));
const puppeteer = require("puppeteer-core");

export const winePrefix = env.WINE_PREFIX;

export function distModule(name) {
    return path.join("dist", name);
}

export function fixtureModule(name) {
    return path.relative(projectRoot, path.join(env.GAUGEHOST_FIXTURES, `${name}.gau`));
}

// The engine, started with `args` in the folder `cwd`; resolves once it has printed its address.
export function startServe(args, { cwd = projectRoot } = {}) {
    const child = spawn(env.WINE_RUN, [env.WINE_PREFIX, env.GAUGEHOST_EXE, "serve", ...args],
                        { cwd, stdio: ["ignore", "pipe", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => { errors += chunk; });
    // A script that fails leaves no engine behind to run on, and cost what
    // later measures count: it is stopped as at Ctrl-C, ending its children.
    const leftBehind = () => { if (child.exitCode === null) child.kill("SIGINT"); };
    process.on("exit", leftBehind);
    const ended = new Promise((resolve) => child.on("exit", (code) => {
        process.off("exit", leftBehind);
        resolve(code);
    }));
    return new Promise((resolve, reject) => {
        const lines = readline.createInterface({ input: child.stdout });
        lines.once("line", (line) => {
            const address = new URL(line.trim());
            resolve({
                address,
                pid: child.pid,
                token: address.searchParams.get("token"),
                ended,
                // Ctrl-C: the engine stops as at the page's Stop. Wine can
                // miss a Ctrl-C that comes while a loaded machine still sets
                // the program up, so it is given again each second until the
                // engine has ended.
                stop: async () => {
                    while (child.exitCode === null && child.signalCode === null) {
                        child.kill("SIGINT");
                        let timer;
                        await Promise.race([ended, new Promise((resolve) => { timer = setTimeout(resolve, 1000); })]);
                        clearTimeout(timer);
                    }
                    await ended;
                },
            });
        });
        child.on("exit", (code) => reject(new Error(`gaugehost serve ended (${code}) before its address: ${errors}`)));
    });
}

// Without the browser's own pages that no test looks at: each new window
// (each browser context) would start the address bar's two pop-up pages
// and a spare renderer, nearly a second of a core each time.
export async function startBrowser() {
    const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync",
                  "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,SpareRendererForSitePerProcess"];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    return puppeteer.launch({
        executablePath: env.CHROMIUM ?? "/usr/bin/chromium",
        headless: true,
        args,
        userDataDir: await mkdtemp(path.join(tmpdir(), "gaugehost-page-")),
    });
}

// gaugehost run to its end with `args`, as a user runs it; resolves to its exit status and output.
export function runGaugehost(args) {
    const child = spawn(env.WINE_RUN, [env.WINE_PREFIX, env.GAUGEHOST_EXE, ...args],
                        { cwd: projectRoot, stdio: ["ignore", "pipe", "pipe"] });
    const output = { stdout: [], stderr: [] };
    child.stdout.on("data", (chunk) => output.stdout.push(chunk));
    child.stderr.on("data", (chunk) => output.stderr.push(chunk));
    return new Promise((resolve) => child.on("close", (code) => resolve({
        code, stdout: Buffer.concat(output.stdout), stderr: Buffer.concat(output.stderr).toString() })));
}

// Downloads from `page` into a folder of their own: resolves to a function
// that clicks `selector` and resolves to the file the browser downloads,
// its name and bytes. The page may be in a browser context of its own.
export async function downloader(browser, page) {
    const folder = await mkdtemp(path.join(tmpdir(), "gaugehost-downloads-"));
    const downloads = await browser.target().createCDPSession();
    await downloads.send("Browser.setDownloadBehavior", { behavior: "allowAndName", downloadPath: folder, eventsEnabled: true,
                                                         browserContextId: page.browserContext().id });
    return async (selector) => {
        let begun = null;
        const named = (event) => { begun ??= event; };
        downloads.on("Browser.downloadWillBegin", named);
        const ended = new Promise((resolve) => {
            const progress = (event) => {
                if (event.guid !== begun?.guid || event.state === "inProgress") return;
                downloads.off("Browser.downloadProgress", progress);
                downloads.off("Browser.downloadWillBegin", named);
                resolve(event.state);
            };
            downloads.on("Browser.downloadProgress", progress);
        });
        await page.click(selector);
        assert.equal(await ended, "completed", selector);
        return { name: begun.suggestedFilename, png: await readFile(path.join(folder, begun.guid)) };
    };
}

// Selects the gauge by its caption bar, so that its details (buttons,
// place, command) show in the side pane.
export async function showGauge(page, gauge) {
    await page.click(`.caption[data-gauge="${gauge}"]`);
    await page.waitForSelector(`figure.view[data-gauge="${gauge}"]:not([hidden])`);
}

// Sets the zoom by its key and waits for the panel to show it.
export async function zoomTo(page, zoom) {
    await page.keyboard.press(String(zoom));
    await page.waitForFunction((zoom) => document.getElementById("zoom-label").textContent === `${zoom}x`, {}, zoom);
}

// Runs the gauge's "command for this picture" as the page shows it, with its
// PNG written into `folder`; resolves to the command and the PNG.
export async function renderShown(page, gauge, folder) {
    const command = await page.$eval(`figure.view[data-gauge="${gauge}"] .command`, (code) => code.textContent);
    const words = command.split(" ");
    assert.equal(words[0], "./gaugehost");
    const output = path.join(folder, `gauge${gauge}.png`);
    words.splice(words.indexOf("-o"), 2, "-o", output);
    const run = await runGaugehost(words.slice(1));
    assert.equal(run.code, 0, `${command}: ${run.stderr}`);
    return { command, png: await readFile(path.join(projectRoot, output)) };
}

// How many pixels of the PNG `wanted` another picture shows otherwise. `seen`
// is { canvas: selector } for a canvas of the page, which shows `wanted` whole
// at a whole zoom over black, or { png, x, y } for a PNG holding `wanted` at 1x
// with its top-left at (x, y), transparency and all; with opaqueOnly, only
// the pixels `wanted` covers whole are looked at, their colour alone.
export function differingPixels(page, wanted, seen) {
    return page.evaluate(async (wanted, seen) => {
        // Decoded from its bytes, as the page's own policy loads no data: images.
        const decoded = async (png) => {
            const image = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
            const canvas = Object.assign(document.createElement("canvas"), { width: image.width, height: image.height });
            const context = canvas.getContext("2d");
            if (seen.canvas) context.fillRect(0, 0, image.width, image.height);
            context.drawImage(image, 0, 0);
            return canvas;
        };
        const expected = await decoded(wanted);
        const { width, height } = expected;
        const shown = seen.canvas ? document.querySelector(seen.canvas) : await decoded(seen.png);
        const zoom = seen.canvas ? shown.width / width : 1;
        const left = seen.x ?? 0, top = seen.y ?? 0;
        const fits = seen.canvas ? Number.isInteger(zoom) && height * zoom === shown.height
                                 : left + width <= shown.width && top + height <= shown.height;
        if (!fits) return width * height;
        const want = expected.getContext("2d").getImageData(0, 0, width, height).data;
        const see = shown.getContext("2d").getImageData(0, 0, shown.width, shown.height).data;
        const channels = seen.canvas || seen.opaqueOnly ? [0, 1, 2] : [0, 1, 2, 3];
        let count = 0;
        for (let y = 0; y < height; ++y)
            for (let x = 0; x < width; ++x) {
                const at = (y * width + x) * 4, there = ((top + y * zoom) * shown.width + left + x * zoom) * 4;
                if (seen.opaqueOnly && want[at + 3] !== 255) continue;
                if (channels.some((channel) => want[at + channel] !== see[there + channel])) ++count;
            }
        return count;
    }, wanted.toString("base64"), seen.png ? { ...seen, png: seen.png.toString("base64") } : seen);
}

// Counts again while `count` finds differences, as the engine's newest frame
// may be on its way; resolves to the last count.
export async function untilSame(count) {
    let differing = await count();
    for (let tries = 1; tries < 40 && differing !== 0; ++tries) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        differing = await count();
    }
    return differing;
}

// `text` as one text message on a socket opened by openSocket, masked as a
// page's messages are.
export function sendText(socket, text) {
    const payload = Buffer.from(text);
    const mask = randomBytes(4);
    const length = payload.length < 126 ? Buffer.from([0x80 | payload.length])
                                        : Buffer.from([0x80 | 126, payload.length >> 8, payload.length & 0xff]);
    socket.write(Buffer.concat([Buffer.from([0x81]), length, mask, payload.map((byte, at) => byte ^ mask[at % 4])]));
}

// The resident memory of the engine started by startServe, in MB (Wine
// runs it in the process the launcher became).
export function engineMegabytes(serve) {
    return Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${serve.pid}/status`, "utf8"))[1]) / 1024;
}

// The close message that ends `bytes`, as the engine sent them on a page's
// socket: { code, reason }, or null when they end otherwise.
export function closeMessage(bytes) {
    for (let length = 2; length <= 125 && length + 2 <= bytes.length; ++length) {
        const at = bytes.length - 2 - length;
        if (bytes[at] === 0x88 && bytes[at + 1] === length)
            return { code: bytes.readUInt16BE(at + 2), reason: bytes.subarray(at + 4).toString() };
    }
    return null;
}

// Drags the speed and height sliders of `page` every 1/30 s, as a hand
// would, so that their gauges draw a new frame each tick, until
// window.dragging is cleared.
export async function dragSliders(page) {
    await page.evaluate(() => {
        let step = 0;
        const drag = (token, value) => {
            const slider = document.querySelector(`.variable[data-token="${token}"] input.slider`);
            slider.value = value;
            slider.dispatchEvent(new Event("input"));
        };
        window.dragging = setInterval(() => {
            ++step;
            drag(61, (step * 7) % 3000);
            drag(73, (step * 3) % 3000);
        }, 1000 / 30);
    });
}

// Waits until `count` gauges of `page` are running.
export const allRunning = (page, count) => page.waitForFunction((count) =>
    [...document.querySelectorAll("figure.view")].filter((view) => view.dataset.status === "running").length === count,
    { timeout: 30000 }, count);

// Options for a describe named `name` of a file whose parts run as tests of
// their own, one --test-name-pattern each: skipped when no pattern names it,
// for Node runs the hooks of every describe, even one none of whose tests
// runs, and its before would start a serve and a browser for nothing.
export function partOptions(name) {
    const patterns = process.execArgv.flatMap((argument, i, all) =>
        argument.startsWith("--test-name-pattern=") ? [argument.slice("--test-name-pattern=".length)]
            : argument === "--test-name-pattern" ? [all[i + 1]] : []);
    return { skip: patterns.length > 0 && !patterns.some((pattern) => new RegExp(pattern).test(name)) };
}

// The five gauges of the panel.
export const panelModules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau", "dorn.gau", "dorn2.gau"].map(distModule);

// The five gauges served with `args` and open on a page `width` pixels wide,
// once all are running: { serve, browser, page, messages }, the engine's
// messages to the page as engineMessages hears them.
export async function openPanel(args = [], width = 1600) {
    const serve = await startServe([...panelModules, ...args]);
    const browser = await startBrowser();
    const page = await browser.newPage();
    await page.setViewport({ width, height: 1000, deviceScaleFactor: 1 });
    const messages = await engineMessages(page);
    await page.goto(serve.address.href);
    await allRunning(page, panelModules.length);
    return { serve, browser, page, messages };
}

// The engine's messages to `page` as the page has taken them, from its next
// navigation on: each text message parsed, each binary one as
// { is: "frames", gauges: [G...] }, the gauges whose new frame it carries.
// Call before page.goto. Only the page's own socket (its first) is heard.
export async function engineMessages(page) {
    const seen = [];
    const waiters = new Set();
    await page.exposeFunction("gaugehostTestTook", (message) => {
        seen.push(message);
        for (const waiter of [...waiters]) waiter();
    });
    await page.evaluateOnNewDocument(() => {
        const Native = window.WebSocket;
        let heard = false;
        window.WebSocket = class extends Native {
            constructor(...args) {
                super(...args);
                if (heard) return;
                heard = true;
                // Added after the page's own listener, which its script adds
                // right after making the socket: the test hears of a message
                // once the page has shown it.
                queueMicrotask(() => this.addEventListener("message", ({ data }) => {
                    if (typeof data === "string") return window.gaugehostTestTook(JSON.parse(data));
                    const view = new DataView(data);
                    const gauges = [];
                    for (let at = 0; at + 8 <= data.byteLength; at += 8 + 4 * view.getUint16(at + 2, true) * view.getUint16(at + 4, true))
                        gauges.push(view.getUint8(at));
                    window.gaugehostTestTook({ is: "frames", gauges });
                }));
            }
        };
    });
    const messages = {
        seen,
        // How many have come so far: a mark to wait from, taken before the
        // action whose answer a test waits for.
        get count() { return seen.length; },
        // Resolves once `holds(seen)` is true, asked again at each message;
        // rejects after `timeout` ms, naming `what`.
        until(holds, { timeout = 30000, what = "such message" } = {}) {
            if (holds(seen)) return Promise.resolve();
            return new Promise((resolve, reject) => {
                const timer = setTimeout(() => {
                    waiters.delete(check);
                    reject(new Error(`${what}: not within ${timeout / 1000} s`));
                }, timeout);
                const check = () => {
                    if (!holds(seen)) return;
                    clearTimeout(timer);
                    waiters.delete(check);
                    resolve();
                };
                waiters.add(check);
            });
        },
        // The first message from index `since` on for which `matches` holds.
        async waitFor(matches, { since = 0, ...options } = {}) {
            let at = since;
            await messages.until(() => {
                for (; at < seen.length; ++at) if (matches(seen[at])) return true;
                return false;
            }, options);
            return seen[at];
        },
    };
    return messages;
}

// Predicates on one message, for waitFor.
export const isLogOf = (text, gauge) => (message) => message.is === "log" &&
    message.entries.some((entry) => (gauge === undefined || entry.gauge === gauge) &&
                                    (text instanceof RegExp ? text.test(entry.text) : entry.text === text));
export const isFrameOf = (gauge) => (message) => message.is === "frames" && message.gauges.includes(gauge);
export const isVariable = (token, value) => (message) => message.is === "variables" &&
    message.variables.some((variable) => variable.token === token && variable.value === value);

// Each gauge's status as the messages so far give it.
export function gaugeStatuses(seen) {
    let statuses = [];
    for (const message of seen) {
        if (message.is === "hello") statuses = message.gauges.map((gauge) => gauge.status);
        else if (message.is === "gauge") statuses[message.index] = message.status;
    }
    return statuses;
}

// Waits until every one of the `count` gauges of the engine has a status
// that `settled` accepts (by default: no longer starting).
export const allSettled = (messages, count, settled = (status) => status !== "starting") =>
    messages.until((seen) => {
        const statuses = gaugeStatuses(seen);
        return statuses.length === count && statuses.every(settled);
    }, { what: `${count} gauges settled` });

// `probe`'s answer once `done` accepts it, asked again at each new frame of
// `gauge` (the picture it looks at may be on its way); the last answer when
// `timeout` ms pass without.
export async function untilFrame(messages, gauge, probe, done = (answer) => answer === 0, timeout = 10000) {
    const deadline = Date.now() + timeout;
    for (;;) {
        const mark = messages.count;
        const answer = await probe();
        if (done(answer)) return answer;
        const left = deadline - Date.now();
        if (left <= 0) return answer;
        try {
            await messages.waitFor(isFrameOf(gauge), { since: mark, timeout: left });
        } catch {
            return probe();
        }
    }
}

// The page's Stop, and yes to its question: the engine stops.
export async function stopFromPage(page) {
    await page.click("#stop");
    await page.waitForSelector("#stop-confirm[open]");
    await page.click("#stop-yes");
}
