// Hostile requests played to `gaugehost serve` through the page's own
// WebSocket: each is refused whole with a logged reason, the page may make
// only so many variables, Save and the report go around links planted
// beside their files, Stop ends gauges still starting, and the page still
// works afterwards. Sizes and times are printed, not asserted.
import assert from "node:assert/strict";
import { chmod, lstat, mkdir, readFile, readlink, readdir, rm, stat, symlink, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { allRunning, allSettled, distModule, engineMessages, fixtureModule, isFrameOf, partOptions, projectRoot,
         startBrowser, startServe, stopFromPage } from "./serve_support.mjs";

const scratch = path.join("build", "page-tests", "hostile");
const folder = path.join(projectRoot, scratch);
const layoutFile = path.join(scratch, "panel.json");
const flight = path.join("examples", "takeoff.csv");
const untouched = "a file a link points at\n";
// Variables the page may make beyond those the gauges read (VariableStore::variablesMadeByPage).
const madeByPage = 256;

async function openPage(browser, serve) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
    await page.goto(serve.address.href);
    return page;
}

// A second socket of the page's own origin: sends each text as it is, then
// a request the engine refuses as no such request, and resolves to every
// text message it was sent until that refusal, parsed (a number JSON
// cannot carry fails the parse): the engine answers its requests in order.
// With `until` ([token, value]), the messages are taken instead until a
// "variables" message gives that variable that value: the answer to the
// last text, where refusals come too fast for the engine to log each.
// Either for 30 s at most.
const sentinel = "end of the test's requests";
const play = (page, texts, until = null) => page.evaluate(async (texts, until, sentinel) => {
    const url = new URL("socket", location.href);
    url.protocol = "ws:";
    const socket = new WebSocket(url);
    const received = [];
    let seen;
    const arrived = new Promise((resolve) => { seen = resolve; });
    const ends = (text) => {
        if (!until) return !text.startsWith('{"is":"hello"') && text.includes(sentinel);
        const message = JSON.parse(text);
        return message.is === "variables" &&
            message.variables.some((variable) => variable.token === until[0] && variable.value === until[1]);
    };
    socket.addEventListener("message", (event) => {
        if (typeof event.data !== "string") return;
        received.push(event.data);
        // The hello carries the log so far, the refusals of earlier plays among it.
        if (ends(event.data)) seen();
    });
    await new Promise((resolve, reject) => { socket.onopen = resolve; socket.onerror = reject; });
    for (const text of texts) socket.send(text);
    if (!until) socket.send(JSON.stringify({ do: sentinel }));
    await Promise.race([arrived, new Promise((resolve) => setTimeout(resolve, 30000))]);
    socket.close();
    return received;
}, texts, until, sentinel).then((received) => received.map((text) => JSON.parse(text))
    .map((message) => message.is === "log"
        ? { ...message, entries: message.entries.filter((entry) => !entry.text.includes(sentinel)) } : message)
    .filter((message) => message.is !== "log" || message.entries.length));

const refusals = (messages) => messages.filter((message) => message.is === "log")
    .flatMap((message) => message.entries.map((entry) => entry.text)).filter((text) => text.startsWith("refused"));

describe("hostile requests to serve", partOptions("hostile requests to serve"), () => {
    let serve, browser, page, hello;
    const gauges = [{ module: "../../../dist/velmira.gau", x: 0, y: 0 }, { module: "../../../dist/tornsey.gau", x: 200, y: 0 }];

    before(async () => {
        await rm(folder, { recursive: true, force: true });
        await mkdir(folder, { recursive: true });
        await writeFile(path.join(projectRoot, layoutFile), JSON.stringify({ gauges, zoom: 2 }));
        await writeFile(path.join(folder, "victim.txt"), untouched);
        // Where the layout's temporary file once was: a link to a file of someone else's.
        await symlink("victim.txt", path.join(folder, "panel.json.saving"));
        serve = await startServe(["--layout", layoutFile, "--flight", flight]);
        browser = await startBrowser();
        page = await openPage(browser, serve);
        await allRunning(page, gauges.length);
        [hello] = await play(page, []);
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("every malformed request is refused with a reason naming its field, and changes nothing", async () => {
        const place = '{"x":0,"y":0}';
        const cases = [
            ['{"do":"set","token":777,"value":1e999}', /"value" must be a finite number/],
            ['{"do":"set","token":777,"value":-1e999}', /"value" must be a finite number/],
            ['{"do":"set","token":777,"value":"1"}', /"value" must be a number/],
            ['{"do":"set","token":777}', /"value" is missing/],
            ['{"do":"set","token":-1,"value":1}', /"token" must be a whole number 0 to 4294967295/],
            ['{"do":"set","token":4294967296,"value":1}', /"token" must be a whole number 0 to 4294967295/],
            ['{"do":"set","token":77.5,"value":1}', /"token" must be a whole number/],
            ['{"do":"set","token":"777","value":1}', /"token" must be a whole number/],
            ['{"do":"link","event":65698,"token":1e999}', /"token" must be a whole number/],
            ['{"do":"link","event":-1,"token":777}', /"event" must be a whole number/],
            ['{"do":"unlink","event":null}', /"event" must be a whole number/],
            ['{"do":"pin","token":61,"pinned":1}', /"pinned" must be true or false/],
            ['{"do":"pin","token":999999,"pinned":true}', /no variable 999999/],
            ['{"do":"take","token":61,"taken":"no"}', /"taken" must be true or false/],
            ['{"do":"playback","position":1e999}', /"position" must be a finite number/],
            ['{"do":"playback","speed":-1e999,"playing":true}', /"speed" must be a finite number/],
            ['{"do":"playback","speed":100,"playing":true}', /"speed" must lie between 0.25 and 8/],
            ['{"do":"playback","loop":"yes","playing":true}', /"loop" must be true or false/],
            [`{"do":"save","zoom":1e999,"places":[${place},${place}]}`, /"zoom" must be a whole number 1 to 8/],
            [`{"do":"save","zoom":0,"places":[${place},${place}]}`, /"zoom" must be a whole number 1 to 8/],
            [`{"do":"save","zoom":2,"places":[${place},{"x":-1,"y":0}]}`, /"places\[1\]\.x" must be a whole number 0 to 4096/],
            [`{"do":"save","zoom":2,"places":[${place},{"x":5,"y":1e999}]}`, /"places\[1\]\.y" must be a whole number/],
            ['{"do":"save","zoom":2,"places":[1,2]}', /"places\[0\]" must be an object/],
            [`{"do":"save","zoom":2,"places":[${place}]}`, /one place for each of the 2 gauges/],
            ['{"do":"save","zoom":2,"places":{}}', /"places" must be an array/],
            ['{"do":"click","gauge":0,"x":1e999,"y":0}', /"x" must be a whole number/],
            ['{"do":"click","gauge":0,"x":2147483648,"y":0}', /"x" must be a whole number -2147483648 to 2147483647/],
            ['{"do":"click","gauge":0,"x":1,"y":1,"flags":-1}', /"flags" must be a whole number 0 to 4294967295/],
            ['{"do":"click","gauge":2,"x":1,"y":1}', /"gauge" must be a whole number 0 to 1/],
            ['{"do":"restart","gauge":1e999}', /"gauge" must be a whole number/],
            ['{"do":"inspect","gauge":2,"on":true}', /"gauge" must be a whole number 0 to 1/],
            ['{"do":"inspect","gauge":0,"on":1}', /"on" must be true or false/],
            ['[1,2]', /not a JSON object/],
            ['not json', /not JSON/],
            ['{"do":5}', /without "do"/],
            ['{"do":"fly\\u001b[2J"}', /refused "fly\\x1B\[2J": no such request/],
        ];
        const layoutBefore = await readFile(path.join(projectRoot, layoutFile), "utf8");
        const messages = await play(page, cases.map(([text]) => text));
        const reasons = refusals(messages);
        assert.equal(reasons.length, cases.length, reasons.join("\n"));
        cases.forEach(([text, reason], i) => assert.match(reasons[i], reason, text));

        const [afterwards, playback] = await play(page, []);
        assert.equal(afterwards.is, "hello");
        assert.deepEqual(afterwards.variables.map((v) => [v.token, v.value, v.pinned]),
                         hello.variables.map((v) => [v.token, v.value, v.pinned]));
        assert.deepEqual(afterwards.links, hello.links);
        assert.equal(playback.is, "playback");
        assert.equal(playback.playing, false);
        assert.equal(playback.speed, 1);
        assert.equal(await readFile(path.join(projectRoot, layoutFile), "utf8"), layoutBefore);
    });

    test("the page makes at most a few hundred variables, and is sent only what changed", async () => {
        const network = await page.createCDPSession();
        await network.send("Network.enable");
        const sizes = [];
        network.on("Network.webSocketFrameReceived", ({ response }) => {
            if (response.opcode === 1 && response.payloadData.startsWith('{"is":"variables"')) sizes.push(response.payloadData.length);
        });
        const frameRate = () => page.evaluate(() => new Promise((resolve) => {
            let frames = 0;
            const start = performance.now();
            const count = () => (performance.now() - start < 2000 ? (++frames, requestAnimationFrame(count)) : resolve(frames / 2));
            requestAnimationFrame(count);
        }));
        const before = await frameRate();
        const created = Array.from({ length: 20000 }, (_, i) => `{"do":"set","token":${100000 + i},"value":${i}}`);
        // Then a variable the page made given a new value: its answer comes once the engine has taken every request.
        const last = [100000, 20000];
        const asked = performance.now();
        const messages = await play(page, [...created, `{"do":"set","token":${last[0]},"value":${last[1]}}`], last);
        const taken = performance.now() - asked;
        sizes.length = 0;
        const flooded = await frameRate();
        const [afterwards] = await play(page, []);
        const made = afterwards.variables.filter((variable) => variable.token >= 100000);
        const largest = Math.max(0, ...sizes);
        console.log(`after 20000 tokens requested (taken in ${taken.toFixed(0)} ms): ${afterwards.variables.length} variables, the hello ` +
                    `${JSON.stringify(afterwards).length} bytes; variables messages in 2 s: ${sizes.length}, ` +
                    `largest ${largest} bytes; page frames a second ${before} before, ${flooded} after`);
        assert.equal(made.length, madeByPage);
        assert.ok(refusals(messages).some((text) => /one more than the 256 the page may make/.test(text)));
        assert.ok(largest < 16384, `a variables message of ${largest} bytes`);
        // A row for each, but token 0, which names no variable.
        const rows = await page.$$eval(".variable", (views) => views.length);
        assert.equal(rows, afterwards.variables.filter((variable) => variable.token !== 0).length);
        await network.detach();
    });

    test("Save writes the layout, not the file a link planted beside it points at, and keeps its mode", async () => {
        const layoutPath = path.join(projectRoot, layoutFile);
        await chmod(layoutPath, 0o640);
        await page.click("#save-layout");
        await page.waitForFunction((file) =>
            [...document.querySelectorAll("#log li .text")].some((item) => item.textContent === `saved ${file}`),
            { timeout: 10000 }, layoutFile);
        assert.equal(await readFile(path.join(folder, "victim.txt"), "utf8"), untouched);
        assert.equal(await readlink(path.join(folder, "panel.json.saving")), "victim.txt");
        const saved = JSON.parse(await readFile(path.join(projectRoot, layoutFile), "utf8"));
        assert.deepEqual(saved.gauges.map((gauge) => gauge.module), gauges.map((gauge) => gauge.module));
        assert.ok((await lstat(path.join(projectRoot, layoutFile))).isFile());
        assert.deepEqual((await readdir(folder)).sort(), ["panel.json", "panel.json.saving", "victim.txt"]);
        assert.equal((await stat(layoutPath)).mode & 0o777, 0o640);
    });

    test("Save refuses a read-only layout with one line and leaves it as it is", async () => {
        const layoutPath = path.join(projectRoot, layoutFile);
        const before = await readFile(layoutPath, "utf8");
        await chmod(layoutPath, 0o444);
        try {
            await page.click("#save-layout");
            await page.waitForFunction((file) => [...document.querySelectorAll("#log li .text")].some((item) =>
                item.textContent === `layout "${file}": read-only; it is left as it is`), { timeout: 10000 }, layoutFile);
            assert.equal(await readFile(layoutPath, "utf8"), before);
            assert.equal((await stat(layoutPath)).mode & 0o777, 0o444);
        } finally {
            await chmod(layoutPath, 0o644);
        }
    });

    test("the page still connects, and gets frames and variables", async () => {
        const fresh = await browser.newPage();
        await fresh.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
        const messages = await engineMessages(fresh);
        await fresh.goto(serve.address.href);
        await allSettled(messages, gauges.length, (status) => status === "running");
        assert.ok(await fresh.$$eval(".variable", (rows) => rows.length) > 0, "the variables are shown");
        // Every gauge's canvas shows a drawn frame once its first frame has come.
        for (let gauge = 0; gauge < gauges.length; ++gauge) await messages.waitFor(isFrameOf(gauge), { what: `gauge ${gauge}'s frame` });
        const drawn = await fresh.$$eval("canvas[data-gauge]", (canvases) => canvases.map((canvas) => canvas.width > 0 &&
            canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data.some((byte, i) => i % 4 !== 3 && byte !== 0)));
        assert.deepEqual(drawn, Array(gauges.length).fill(true));
        await fresh.close();
    });
});

// A gauge whose onUpdate never returns stays starting until its watch
// (--timeout) gives up on it.
describe("Stop while a gauge is still starting", partOptions("Stop while a gauge is still starting"), () => {
    const modules = [distModule("velmira.gau"), fixtureModule("hanging_update")];
    const args = [...modules, "--timeout", "10"];
    // A folder of its own: it runs beside the tests above, which look at everything in theirs.
    const scratch = path.join("build", "page-tests", "hostile-stop");
    const folder = path.join(projectRoot, scratch);

    before(async () => {
        await rm(folder, { recursive: true, force: true });
        await mkdir(folder, { recursive: true });
    });

    test("Ctrl-C ends it at once, and the report is written over its link, not through it", async () => {
        const report = path.join(scratch, "report.json");
        await rm(path.join(projectRoot, report), { force: true });
        // A link to nothing yet: a write through it would make the file it names.
        await symlink("absent.txt", path.join(projectRoot, report));
        const serve = await startServe([...args, "--report-on-exit", report]);
        // Wine takes a Ctrl-C only once the program has settled in.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const asked = performance.now();
        await serve.stop();
        console.log(`Ctrl-C with a gauge starting: the engine ended ${(performance.now() - asked).toFixed(0)} ms later`);
        assert.equal(await serve.ended, 0);
        await assert.rejects(lstat(path.join(folder, "absent.txt")), { code: "ENOENT" });
        assert.ok((await lstat(path.join(projectRoot, report))).isFile());
        const written = JSON.parse(await readFile(path.join(projectRoot, report), "utf8"));
        assert.deepEqual(written.modules.map((module) => module.status), ["stopped", "stopped"]);
        assert.ok(written.log.some((entry) => entry.gauge === 1 && entry.text === "stopped while starting"));
    });

    test("the page's Stop ends it at once", async () => {
        const browser = await startBrowser();
        const serve = await startServe(args);
        try {
            const page = await openPage(browser, serve);
            await page.waitForFunction(() => {
                const status = [...document.querySelectorAll("figure.view")].map((view) => view.dataset.status);
                return status.join() === "running,starting";
            }, { timeout: 8000 });
            const asked = performance.now();
            await stopFromPage(page);
            await page.waitForSelector('#connection[data-state="stopped"]', { timeout: 20000 });
            assert.equal(await serve.ended, 0);
            console.log(`Stop with a gauge starting: the engine ended ${(performance.now() - asked).toFixed(0)} ms later`);
        } finally {
            await browser.close();
            await serve.stop();
        }
    });
});
