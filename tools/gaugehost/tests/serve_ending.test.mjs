// However `gaugehost serve` ends, none of its gauges' children outlives it,
// and its own thread never waits on one: Ctrl-C of its terminal, kill -TERM
// and kill -KILL of the launcher (which becomes the engine's Wine process),
// the engine crashing, the engine killed while its first child starts; and
// after a storm of restarts over hanging and crashing gauges the engine
// still answers and Ctrl-C still ends everything. A child holds none of the
// engine's connections, so a page's idle one closes on time while children
// start.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { closeSync, openSync } from "node:fs";
import { copyFile, mkdtemp, readdir, readlink, rm } from "node:fs/promises";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";
import { after, before, describe, test } from "node:test";

import { engineReport, interruptUntilEnded, openSocket, processesWith, sendText, waitFor } from "./engine_support.mjs";

const { PROJECT_ROOT, GAUGEHOST_FIXTURES, WINE_PREFIX } = process.env;
const velmira = path.join(PROJECT_ROOT, "dist", "velmira.gau");
const tornsey = path.join(PROJECT_ROOT, "dist", "tornsey.gau");
const fixture = (name) => path.join(GAUGEHOST_FIXTURES, `${name}.gau`);

let scratch;
const leftovers = new Set();   // the folders of engines that had no time to remove them
const launched = [];           // each launcher, killed at the end should a test have failed before its end

before(async () => { scratch = await mkdtemp(path.join(tmpdir(), "gaugehost-ending-")); });
after(async () => {
    for (const launcher of launched) {
        if (launcher.exitCode !== null || launcher.signalCode !== null) continue;
        try {
            process.kill(-launcher.pid, "SIGKILL");
        } catch {
            // its group has gone meanwhile
        }
    }
    for (const folder of [scratch, ...leftovers]) if (folder) await rm(folder, { recursive: true, force: true });
});

// `promise`, or a failure naming `what` once `seconds` have passed: a step
// that hangs says which.
function within(promise, seconds, what) {
    let timer;
    const late = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`no ${what} within ${seconds} s`)), seconds * 1000);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The Linux path of the engine's folder (C:\...\gaugehost-serve-<id>) that
// a serve child's command line names.
function engineFolder(commandLine) {
    const folder = commandLine.match(/C:\\(\S*\\gaugehost-serve-[^\\]+)\\/i);
    if (!folder) throw new Error(`no engine folder in ${commandLine}`);
    return path.join(WINE_PREFIX, "drive_c", ...folder[1].split("\\"));
}

// `./gaugehost serve` on copies of `modules` named for `name` (so that only
// its children name them), with serve's `options`, in a process group of
// its own as a terminal's foreground job is, given the files `passed`
// beyond its standard streams: { launcher, address (a promise), ended, children() }.
async function serve(name, modules, { passed = [], options = [] } = {}) {
    const copies = [];
    for (const [i, module] of modules.entries()) {
        const copy = path.join(scratch, `${name}-${i}-${process.pid}.gau`);
        await copyFile(module, copy);
        copies.push(path.relative(PROJECT_ROOT, copy));
    }
    // Killed should this test be killed: a process group of its own is out of the test runner's reach.
    const launcher = spawn("setpriv", ["--pdeathsig", "KILL", path.join(PROJECT_ROOT, "gaugehost"), "serve", ...copies,
                                       "--port", "0", ...options],
                           { cwd: PROJECT_ROOT, detached: true, stdio: ["ignore", "pipe", "pipe", ...passed] });
    launched.push(launcher);
    let errors = "";
    launcher.stderr.on("data", (chunk) => { errors += chunk; });
    const ended = new Promise((resolve) => launcher.on("exit", (code, signal) => resolve(signal ?? code)));
    const address = within(new Promise((resolve, reject) => {
        readline.createInterface({ input: launcher.stdout }).once("line", (line) => resolve(new URL(line.trim())));
        launcher.on("exit", () => reject(new Error(`serve ended before its address: ${errors}`)));
    }), 60, `address from ${name}'s serve`);
    address.catch(() => {});
    const children = async () => {
        const found = await processesWith("__serve-module", `${name}-`, `-${process.pid}.gau`);
        for (const child of found) leftovers.add(engineFolder(child.commandLine));
        return found.filter((child) => child.pid !== launcher.pid);
    };
    return { launcher, address, ended, children, errors: () => errors };
}

// Waits for the end of every child of `served`, and says how long it took:
// within a second of the engine's end on an idle machine, several on a busy
// one, where looking through every process takes that long too. A child
// that outlives its engine never ends.
async function childrenEnd(t, served, since) {
    await waitFor("end of serve's children", 30, async () => (await served.children()).length === 0);
    t.diagnostic(`children gone ${Date.now() - since} ms after the engine was told to end`);
}

// Side by side: each runs an engine of its own, on modules named for it.
describe("serve's children", { concurrency: true }, () => {
    const ways = [
        ["Ctrl-C", (served) => interruptUntilEnded(served.launcher.pid, "serve", 30, -served.launcher.pid)],
        ["kill -TERM", (served) => served.launcher.kill("SIGTERM")],
        ["kill -KILL", (served) => served.launcher.kill("SIGKILL")],
        // Wine makes the signal a fault in one of the engine's threads.
        ["a crash of the engine", (served) => served.launcher.kill("SIGSEGV")],
    ];

    for (const [way, end] of ways) {
        test(`${way} leaves none of serve's children`, async (t) => {
            const served = await serve(way.replace(/\W+/g, "_"), [velmira, tornsey]);
            await served.address;
            await waitFor("two children", 60, async () => (await served.children()).length === 2);
            const since = Date.now();
            await end(served);
            await within(served.ended, 30, `end of serve at ${way}`);
            await childrenEnd(t, served, since);
        });
    }

    test("the launcher passes the engine and its children no file of its caller's but the standard streams, nor the prefix's lock", async (t) => {
        // As ctest passes each test its log.
        const log = path.join(scratch, "caller.log");
        const logged = openSync(log, "w");
        const served = await serve("files", [velmira], { passed: [logged] });
        closeSync(logged);
        await served.address;
        const children = await waitFor("a child", 60, async () => {
            const found = await served.children();
            return found.length > 0 && found;
        });
        for (const pid of [served.launcher.pid, ...children.map((child) => child.pid)]) {
            const held = [];
            for (const fd of await readdir(`/proc/${pid}/fd`)) held.push(await readlink(`/proc/${pid}/fd/${fd}`).catch(() => ""));
            assert.deepEqual(held.filter((file) => file === log || file.endsWith(".use-lock") || file.endsWith(".start-lock")), [],
                             `process ${pid} holds: ${held.join(", ")}`);
        }
        await interruptUntilEnded(served.launcher.pid, "serve", 30, -served.launcher.pid);
        await childrenEnd(t, served, Date.now());
    });

    test("an engine killed the moment its first child appears leaves no child, five times of five", async (t) => {
        // Five engines side by side, each on modules of its own.
        await Promise.all(Array.from({ length: 5 }, async (_, i) => {
            const served = await serve(`first${i}`, [velmira]);
            // Looked for without a pause: Wine takes tens of milliseconds to start a process.
            await waitFor("a first child", 60, async () => (await served.children()).length > 0, 0);
            const since = Date.now();
            served.launcher.kill("SIGKILL");
            await within(served.ended, 30, "end of serve at kill -KILL");
            await childrenEnd(t, served, since);
        }));
    });

    test("300 restarts in 2 s over hanging and crashing gauges leave the engine answering, and Ctrl-C ends everything", async (t) => {
        const served = await serve("storm", [velmira, fixture("hanging_draw"), fixture("clobbers_ebx")]);
        const address = await served.address;
        const socket = await openSocket(address, address.searchParams.get("token"));
        socket.resume();
        const started = Date.now();
        for (let batch = 0; batch < 20; ++batch) {
            for (let i = 0; i < 15; ++i) sendText(socket, JSON.stringify({ do: "restart", gauge: (batch * 15 + i) % 3 }));
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
        t.diagnostic(`300 restarts sent in ${Date.now() - started} ms`);
        // The engine answers between requests; its report shows them all taken, in seconds.
        await waitFor("every restart taken", 30, async () => {
            const report = await engineReport(address).catch(() => null);
            return report?.log.filter((entry) => entry.text === "restart").length === 300;
        });
        t.diagnostic(`every restart taken ${Date.now() - started} ms after the storm began`);
        socket.destroy();
        const since = Date.now();
        await interruptUntilEnded(served.launcher.pid, "serve after the storm", 30, -served.launcher.pid);
        assert.equal(await within(served.ended, 30, "end of serve after the storm"), 0, served.errors());
        await childrenEnd(t, served, since);
    });

    // A request must come within --request-time seconds on a connection,
    // made short here; a child holding the connection would keep it open as
    // long as it runs.
    const requestSeconds = 2;

    test("an idle keep-alive connection closes at the engine's limit while children start", async (t) => {
        const served = await serve("idle", [velmira], { options: ["--request-time", String(requestSeconds)] });
        const address = await served.address;
        const token = address.searchParams.get("token");
        const page = await openSocket(address, token);
        page.resume();
        const connection = net.connect(address.port, "127.0.0.1");
        let answered;
        const closed = new Promise((resolve) => connection.on("close", resolve));
        const firstAnswer = new Promise((resolve) => connection.once("data", () => {
            answered = Date.now();
            resolve();
        }));
        connection.resume();
        connection.write(`GET /${token}/report.json HTTP/1.1\r\nHost: 127.0.0.1:${address.port}\r\nConnection: keep-alive\r\n\r\n`);
        await firstAnswer;
        // Children started while the connection waits for its next request.
        for (let i = 0; i < 3; ++i) sendText(page, JSON.stringify({ do: "restart", gauge: 0 }));
        await within(closed, requestSeconds + 3, "close of the connection after its answer");
        t.diagnostic(`closed ${Date.now() - answered} ms after its answer`);
        connection.destroy();
        page.destroy();
        await interruptUntilEnded(served.launcher.pid, "serve", 30, -served.launcher.pid);
        await childrenEnd(t, served, Date.now());
    });
});
