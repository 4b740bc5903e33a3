// The engine's private copies of its modules: an engine stopped by Ctrl-C
// leaves none behind, and the next engine's start removes those of one that
// was killed, but not those of one still running.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { copyFile, mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir, userInfo } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { distModule, fixtureModule, projectRoot, startServe, winePrefix } from "./serve_support.mjs";

const temp = path.join(winePrefix, "drive_c", "users", userInfo().username, "Temp");

describe("gaugehost serve: the private copies", () => {
    let scratch;
    const engines = [];

    before(async () => { scratch = await mkdtemp(path.join(tmpdir(), "gaugehost-copies-")); });
    after(async () => {
        for (const engine of engines) await engine.stop();
        if (scratch) await rm(scratch, { recursive: true, force: true });
    });

    // An engine serving a copy of `module` named for `role`, and its folder
    // (found by the private copy in it, which is made before the engine
    // gives its address).
    const serveCopy = async (role, module) => {
        const name = `${role}-${process.pid}.gau`;
        await copyFile(path.join(projectRoot, module), path.join(scratch, name));
        const engine = await startServe([path.relative(projectRoot, path.join(scratch, name))]);
        engines.push(engine);
        const folder = (await readdir(temp)).map((entry) => path.join(temp, entry))
            .find((folder) => existsSync(path.join(folder, "1", name)));
        assert.ok(folder, `no folder in ${temp} holds ${name}`);
        return { engine, folder, copy: path.join(folder, "1", name) };
    };

    test("Ctrl-C ends the children, then removes the engine's folder", async () => {
        const { engine, folder } = await serveCopy("stopped", distModule("velmira.gau"));
        await engine.stop();
        assert.equal(await engine.ended, 0);
        assert.ok(!existsSync(folder), `${folder} is left`);
    });

    test("the next engine's start removes a killed engine's folder and keeps a running one's", async () => {
        const killed = await serveCopy("killed", distModule("velmira.gau"));
        // Its one gauge crashes at start, so only the engine's lock keeps its folder.
        const running = await serveCopy("running", fixtureModule("crashing_update"));
        process.kill(killed.engine.pid, "SIGKILL");
        await killed.engine.ended;
        assert.ok(existsSync(killed.copy), "the killed engine could not remove its copies");

        // The killed engine's process id may be given to the next: the copies tell the folders apart.
        const next = await serveCopy("next", distModule("velmira.gau"));
        assert.ok(!existsSync(killed.copy), `${killed.copy} is left`);
        assert.ok(existsSync(running.copy), `${running.copy} was removed under its engine`);
        for (const { engine, folder } of [running, next]) {
            await engine.stop();
            assert.ok(!existsSync(folder), `${folder} is left`);
        }
    });
});
