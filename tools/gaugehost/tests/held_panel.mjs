// A panel served by hand from this checkout, as a panel maker keeps one
// open while the tests run: the whole run must leave it working.
//   node held_panel.mjs start   before the first test: starts `./gaugehost
//                               serve` on a module of its own, away from the
//                               test runner's streams, and returns
//   node held_panel.mjs keep    (the keeper that start leaves running)
//   node held_panel.mjs check   after the last: the module rebuilt is
//                               reloaded, then Ctrl-C ends the engine
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { closeSync, openSync } from "node:fs";
import { copyFile, mkdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { alive, engineReport, interruptUntilEnded, rebuilt, waitFor } from "./engine_support.mjs";

const root = process.env.PROJECT_ROOT;
const folder = path.join(root, "build", "held-panel");
const module = path.join(folder, "velmira.gau");
const output = path.join(folder, "serve.out");
const errors = path.join(folder, "serve.err");
const pidFile = path.join(folder, "serve.pid");

// The engine is a child of a keeper of its own, which outlives this script
// and reaps the engine the moment it ends: an orphan is left to the system's
// first process, which may reap it seconds later, and until then it counts as
// running to what waits for its end (the Wine prefix's users among them).
async function start() {
    await rm(folder, { recursive: true, force: true });
    await mkdir(folder, { recursive: true });
    await copyFile(path.join(root, "dist", "velmira.gau"), module);
    spawn(process.execPath, [fileURLToPath(import.meta.url), "keep"], { detached: true, stdio: "ignore" }).unref();
}

async function keep() {
    const out = openSync(output, "w"), err = openSync(errors, "w");
    const serve = spawn(path.join(root, "gaugehost"), ["serve", path.relative(root, module), "--port", "0"],
                        { cwd: root, stdio: ["ignore", out, err] });
    closeSync(out);
    closeSync(err);
    await writeFile(pidFile, String(serve.pid));
    await once(serve, "exit");
}

async function check() {
    const pid = Number(await waitFor("the held serve's pid", 30, async () =>
        (await readFile(pidFile, "utf8").catch(() => "")) || false));
    try {
        const line = await waitFor("address from the held serve", 30, async () =>
            (await readFile(output, "utf8")).split("\n")[0] || false);
        assert.ok(await alive(pid), `the held serve ended during the tests: ${await readFile(errors, "utf8")}`);
        const address = new URL(line.trim());
        await writeFile(module, rebuilt(await readFile(module), 0x5eed));
        const entries = await waitFor("reload of the held serve's module", 30, async () => {
            const { log } = await engineReport(address);
            return log.some((entry) => entry.text === "reloaded velmira.gau" || entry.text.startsWith("reload failed")) && log;
        });
        const failed = entries.filter((entry) => entry.text.startsWith("reload failed") || entry.text.includes("cannot"));
        assert.deepEqual(failed, [], "the held serve's reload after the tests");
    } finally {
        await interruptUntilEnded(pid, "the held serve");
    }
    await rm(folder, { recursive: true, force: true });
    console.log("the panel served by hand through the tests reloaded its rebuilt module, then stopped");
}

await ({ start, keep, check }[process.argv[2]])();
