// gaugehost killed from Linux (SIGKILL of its Wine process, as a test runner
// or a closed terminal ends it) takes the children it started with it: each
// is in a job that ends it when its parent's handle to the job closes.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFile, mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { processesWith, waitFor } from "./engine_support.mjs";

const { PROJECT_ROOT, WINE_RUN, WINE_PREFIX, GAUGEHOST_EXE, GAUGEHOST_FIXTURES } = process.env;

// The Linux path of the engine's folder (C:\...\gaugehost-serve-<id>) that
// a serve child's command line names.
function engineFolder(commandLine) {
    const folder = commandLine.match(/C:\\(\S*\\gaugehost-serve-[^\\]+)\\/i);
    if (!folder) throw new Error(`no engine folder in ${commandLine}`);
    return path.join(WINE_PREFIX, "drive_c", ...folder[1].split("\\"));
}

let scratch;
const leftovers = [];   // the killed engine's folder: no later engine need come to remove it

before(async () => { scratch = await mkdtemp(path.join(tmpdir(), "gaugehost-kill-")); });
after(async () => {
    for (const folder of [scratch, ...leftovers]) if (folder) await rm(folder, { recursive: true, force: true });
});

// Each command (its options before the module) with what its children's
// command lines hold: check's and serve's run a hidden command per module,
// the supervised render's child the user's own command. The module never
// returns from onUpdate, so the children are at work when the parent is
// killed. A child that gives up on it by itself (render's after 10 s) says
// so on the standard error it shares with its parent; one the kill ends
// says nothing, so the stream must close empty once the children are gone.
const cases = [
    ["check", () => ["--timeout", "60"], "__check-module"],
    ["serve", () => ["--timeout", "60"], "__serve-module"],
    ["render", () => ["-o", path.relative(PROJECT_ROOT, path.join(scratch, "never.png"))], " render "],
];

for (const [command, options, marker] of cases) {
    test(`killing ${command} ends its children`, async (t) => {
        // A module file of the test's own, so that only its children name it.
        const module = path.join(scratch, `kill-${command}-${process.pid}.gau`);
        await copyFile(path.join(GAUGEHOST_FIXTURES, "hanging_update.gau"), module);
        const parent = spawn(WINE_RUN, [WINE_PREFIX, GAUGEHOST_EXE, command, ...options(), path.relative(PROJECT_ROOT, module)],
                             { cwd: PROJECT_ROOT, stdio: ["ignore", "ignore", "pipe"] });
        const ended = new Promise((resolve) => parent.on("exit", resolve));
        let said = "";
        parent.stderr.on("data", (chunk) => { said += chunk; });
        // Closed once no process holds it: the parent and every child have ended.
        const closed = new Promise((resolve) => parent.stderr.on("close", resolve));
        const children = async () =>
            (await processesWith(marker, path.basename(module))).filter((child) => child.pid !== parent.pid);

        const started = await waitFor(`child of ${command}`, 60, async () => {
            const found = await children();
            return found.length > 0 && found;
        });
        if (command === "serve") leftovers.push(engineFolder(started[0].commandLine));
        const killed = Date.now();
        parent.kill("SIGKILL");
        await ended;
        await waitFor(`end of ${command}'s children`, 5, async () => (await children()).length === 0);
        t.diagnostic(`${started.length} child(ren) gone ${Date.now() - killed} ms after the kill`);
        await closed;
        assert.equal(said, "", `what ${command}'s children said after the kill: they ended by themselves`);
    });
}
