// Reload on rebuild and the shareable report: a module file rewritten under a
// running engine, whole or half written, by hand, and what the report holds.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { copyFile, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { distModule, engineMessages, fixtureModule, gaugeStatuses, projectRoot, rebuilt, requestLimitMs,
         startBrowser, startServe, stopFromPage } from "./serve_support.mjs";

const speedToken = 61;
const startingSpeed = 100;

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

describe("gaugehost serve: reload and report", () => {
    let scratch, module, reportPath, original, serve, browser, page, messages;
    const frames = [];      // gauge 0's frames as they reach the page: { at, pixels }
    const frameWaiters = new Set();     // each told of every frame that comes

    before(async () => {
        scratch = await mkdtemp(path.join(tmpdir(), "gaugehost-reload-"));
        module = path.join(scratch, "velmira.gau");
        reportPath = path.join(scratch, "report.json");
        await copyFile(path.join(projectRoot, distModule("velmira.gau")), module);
        original = await readFile(module);
        serve = await startServe([path.relative(projectRoot, module), "--set", `${speedToken}=${startingSpeed}`,
                                  "--report-on-exit", path.relative(projectRoot, reportPath)]);
        browser = await startBrowser();
        page = await browser.newPage();
        const network = await page.createCDPSession();
        await network.send("Network.enable");
        network.on("Network.webSocketFrameReceived", ({ response }) => {
            const bytes = Buffer.from(response.payloadData, "base64");
            if (response.opcode !== 2 || bytes[0] !== 0) return;
            frames.push({ at: Date.now(), pixels: sha256(bytes) });
            for (const waiter of [...frameWaiters]) waiter();
        });
        messages = await engineMessages(page);
        await page.goto(serve.address.href);
        await status("running");
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
        if (scratch) await rm(scratch, { recursive: true, force: true });
    });

    const status = (wanted) => messages.until((seen) => gaugeStatuses(seen)[0] === wanted,
                                              { timeout: 15000, what: `the gauge ${wanted}` });

    const logTexts = () => page.$$eval("#log li .text", (items) => items.map((item) => item.textContent));

    // Resolves once the log holds `count` lines that are `text`.
    const loggedTimes = (text, count) => messages.until((seen) => seen.filter((message) => message.is === "log")
        .flatMap((message) => message.entries).filter((entry) => entry.text === text).length >= count,
        { timeout: 15000, what: `${count} times ${text}` });

    const speedField = () => page.$eval(`.variable[data-token="${speedToken}"] input.value`, (field) => field.value);

    const setSpeed = async (value) => {
        const field = await page.$(`.variable[data-token="${speedToken}"] input.value`);
        await field.click({ clickCount: 3 });
        await field.type(String(value));
        await field.press("Enter");
    };

    // The next frame of gauge 0 that reaches the page after `since`.
    const frameAfter = (since) => new Promise((resolve, reject) => {
        const look = () => {
            const frame = frames.find((frame) => frame.at > since);
            if (!frame) return false;
            frameWaiters.delete(look);
            clearTimeout(timer);
            resolve(frame.pixels);
            return true;
        };
        const timer = setTimeout(() => {
            frameWaiters.delete(look);
            reject(new Error("no frame came"));
        }, 6000);
        if (!look()) frameWaiters.add(look);
    });

    let atStart, atSpeed;   // the speed tape's frames at the starting value and at 1234

    test("a module file rewritten under the engine is reloaded from a private copy and keeps its variables", async () => {
        await frameAfter(0);
        atStart = frames.at(-1).pixels;
        const set = Date.now();
        await setSpeed(1234);
        atSpeed = await frameAfter(set);
        assert.notEqual(atSpeed, atStart, "1234 draws another picture than the starting value");

        const written = Date.now();
        await writeFile(module, rebuilt(original, 1));
        await loggedTimes("reloaded velmira.gau", 1);
        await status("running");
        // The new child's first frame shows the speed the page set, not the starting value.
        assert.equal(await frameAfter(written), atSpeed);
        assert.equal(await speedField(), "1234");
        const log = await logTexts();
        assert.ok(log.indexOf("reloaded velmira.gau") < log.indexOf("velmira.gau was rewritten"));
        // A file caught half written on a busy machine is said rewritten again
        // when it settles: the first time, the running gauge's onKill comes next.
        assert.match(log[log.lastIndexOf("velmira.gau was rewritten") - 1], /^killElements 0x/, "onKill before the new start");
    });

    test("a half-written file, or one that crashes on start, shows its failure in the gauge's place; " +
         "the next good file brings the gauge back", async () => {
        const crashing = await readFile(path.join(projectRoot, fixtureModule("crashing_update")));
        const cases = [
            ["half written", original.subarray(0, 3000), "not loaded", /velmira\.gau: /],
            ["crashing on start", crashing, "crashed", /^onUpdate crashed: access violation \(0xC0000005\) at velmira\.gau\+0x/],
        ];
        for (const [index, [what, bytes, shown, failure]] of cases.entries()) {
            const retriedBefore = (await logTexts()).filter((text) => text.startsWith("reload failed, trying again")).length;
            await writeFile(module, bytes);
            await status(shown);
            const error = await page.$eval('figure.view[data-gauge="0"] .error', (item) => item.textContent);
            assert.match(error, failure, what);
            assert.ok(!error.includes("gaugehost-serve"), `${what}: the error names the module's own file: ${error}`);
            // The first failures were not final: the load was tried again once the file settled.
            const retried = (await logTexts()).filter((text) => text.startsWith("reload failed, trying again")).length;
            assert.ok(retried > retriedBefore, what);

            const written = Date.now();
            await writeFile(module, rebuilt(original, 2 + index));
            await loggedTimes("reloaded velmira.gau", 2 + index);
            await status("running");
            assert.equal(await frameAfter(written), atSpeed, what);
        }
    });

    test("Reload by hand keeps the variables; Restart starts afresh with them reset", async () => {
        const clicked = Date.now();
        await page.click('figure.view[data-gauge="0"] button.reload');
        await loggedTimes("reloaded velmira.gau", 4);
        assert.equal(await frameAfter(clicked), atSpeed);
        assert.equal(await speedField(), "1234");

        const restarted = Date.now();
        await page.click('figure.view[data-gauge="0"] button.restart');
        assert.equal(await frameAfter(restarted), atStart, "the picture at the starting value");
        assert.equal(await speedField(), String(startingSpeed));
        const reset = (await logTexts()).find((text) => text.endsWith(" back to their starting values"));
        assert.match(reset, new RegExp(`^variables (.+, )?${speedToken}(, .+)? back`));
    });

    test("the Report button downloads the engine's report: the module's SHA-256, the variables, the log", async () => {
        const href = await page.$eval("#report", (link) => link.href);
        assert.equal(new URL(href).pathname, `/${serve.token}/report.json`);
        const { disposition, report } = await page.evaluate(async (href, limit) => {
            const response = await fetch(href, { signal: AbortSignal.timeout(limit) });
            return { disposition: response.headers.get("content-disposition"), report: await response.json() };
        }, href, requestLimitMs);
        assert.match(disposition, /^attachment/);
        const bytes = await readFile(module);
        assert.deepEqual(
            { module: report.modules[0].module.split(/[\\/]/).pop(), size: report.modules[0].size, sha256: report.modules[0].sha256 },
            { module: "velmira.gau", size: bytes.length, sha256: sha256(bytes) });
        assert.equal(report.variables.find((variable) => variable.token === speedToken).value, startingSpeed);
        assert.ok(report.log.some((entry) => entry.gauge === 0 && entry.text === "reloaded velmira.gau"));
        assert.ok(report.timing[0].timing.compose.calls > 0);
        assert.equal(report.layout.gauges[0].module, report.modules[0].module);
    });

    test("--report-on-exit is written at Stop, after every gauge's onKill", async () => {
        await stopFromPage(page);
        await messages.waitFor((message) => message.is === "stopped");
        assert.equal(await serve.ended, 0);
        const report = JSON.parse(await readFile(reportPath, "utf8"));
        assert.equal(report.modules[0].sha256, sha256(await readFile(module)));
        assert.match(report.log.at(-1).text, /^killElements 0x/);

        await assert.rejects(startServe([path.relative(projectRoot, module), "--report-on-exit", "no/such/folder/r.json"]),
                             /gaugehost: --report-on-exit "no\/such\/folder\/r\.json": cannot be written/);
    });
});
