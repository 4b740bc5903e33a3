// The panel on a real flight: scripts/flightgear flies the project's take-off
// and climb in FlightGear into `serve --feed`, and a browser watches the
// page for at most 150 s after FlightGear starts, until the speed passes
// 55 kt, the height 300 ft over the ground and the flaps have gone down and
// up again. On the ground roll the flap handle shows the take-off flaps;
// once FlightGear is stopped, the feed stale, the three gauges show what
// `render --flight` draws from what `--record` wrote at the feed's last
// time, the flap handle elsewhere than on the roll. Every line FlightGear
// sent was taken. Skipped (exit 77) when FlightGear is not installed.
//   node tools/gaugehost/feed/tests/flightgear.test.mjs
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import dgram from "node:dgram";
import { mkdir, open, readFile, rm } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { allRunning, differingPixels, distModule, projectRoot, runGaugehost, startBrowser, startServe,
         untilSame } from "../../page/tests/serve_support.mjs";

const flightgearScript = path.join(projectRoot, "scripts/flightgear");
const installed = spawnSync(flightgearScript, ["--where"], { encoding: "utf8" });
if (installed.status !== 0) {
    console.log(`skipped: ${installed.stderr.trim() || "scripts/flightgear --where failed"}`);
    process.exit(77);
}

const flightSeconds = 150;
const scratch = path.join("build", "flightgear-test");
// The speed tape, the height readout and the flap selector.
const modules = ["velmira.gau", "tornsey.gau", "VE3q3.MORLA.gau"].map(distModule);
const [speedTape, heightReadout, flapSelector] = [0, 1, 2];
const feetOverGround = ({ 73: metres, 2: ground }) => (metres - ground / 256) / 0.3048;

// A free UDP port on 127.0.0.1.
function freePort() {
    const socket = dgram.createSocket("udp4");
    return new Promise((resolve) => socket.bind(0, "127.0.0.1", () => {
        const { port } = socket.address();
        socket.close(() => resolve(port));
    }));
}

// The rows of a flight CSV as { time, 61, ... } by its header.
function flightRows(text) {
    const [header, ...rows] = text.trimEnd().split("\n");
    const names = header.split(",");
    return rows.map((row) => Object.fromEntries(row.split(",").map((value, i) => [names[i], Number(value)])));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let serve, browser, page, flightgear, flightgearEnded, log;

async function stopFlightgear() {
    if (flightgear?.exitCode === null && flightgear.signalCode === null) flightgear.kill("SIGTERM");
    await flightgearEnded;
}

before(async () => {
    await rm(path.join(projectRoot, scratch), { recursive: true, force: true });
    await mkdir(path.join(projectRoot, scratch), { recursive: true });
    const port = await freePort();
    serve = await startServe([...modules, "--feed", `udp:${port}`, "--record", path.join(scratch, "recorded.csv")]);
    browser = await startBrowser();
    page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
    await page.goto(serve.address.href);
    await allRunning(page, modules.length);
    log = path.join(projectRoot, scratch, "flightgear.log");
    const output = await open(log, "w");
    flightgear = spawn(flightgearScript, ["--port", String(port)], { stdio: ["ignore", output.fd, output.fd] });
    flightgearEnded = new Promise((resolve) => flightgear.on("exit", resolve));
    await output.close();
});

after(async () => {
    await stopFlightgear();
    await browser?.close();
    await serve?.stop();
});

test(`FlightGear's take-off moves the speed tape past 55 kt, the height readout past 300 ft and the flap handle, within ${flightSeconds} s`,
     { timeout: (flightSeconds + 90) * 1000 }, async () => {
    const started = Date.now();
    const shown = () => page.evaluate(() => ({
        time: document.querySelector("#feed").dataset.time,
        ...Object.fromEntries([61, 73, 2, 329].map((token) =>
            [token, Number(document.querySelector(`.variable[data-token="${token}"] .value`).value)])),
    }));
    const differing = (gauge, png) => untilSame(() => differingPixels(page, png, { canvas: `canvas[data-gauge="${gauge}"]` }));
    const render = async (module, args, name) => {
        const output = path.join(scratch, name);
        const run = await runGaugehost(["render", module, ...args, "-o", output]);
        assert.equal(run.code, 0, run.stderr);
        return readFile(path.join(projectRoot, output));
    };
    // window.fed() gives the page's fed values, null before the first line,
    // and keeps the fastest speed and greatest height seen in window.flown.
    await page.evaluate(() => {
        window.flown = { fastest: 0, highest: -Infinity };
        window.fed = () => {
            if (document.querySelector("#feed").dataset.time === "") return null;
            const value = (token) => Number(document.querySelector(`.variable[data-token="${token}"] .value`).value);
            const now = { 61: value(61), 329: value(329), feet: (value(73) - value(2) / 256) / 0.3048 };
            window.flown.fastest = Math.max(window.flown.fastest, now[61]);
            window.flown.highest = Math.max(window.flown.highest, now.feet);
            return now;
        };
    });
    // Until `reached` holds in the page; fails once FlightGear ends or the flight's time is over.
    const until = async (what, reached, ...args) => {
        const remaining = flightSeconds * 1000 - (Date.now() - started);
        const waiting = page.waitForFunction(reached, { timeout: Math.max(1, remaining), polling: 100 }, ...args);
        const ended = flightgearEnded.then(async () => `FlightGear ended: ${(await readFile(log, "utf8")).slice(-600)}`);
        const failure = await Promise.race([waiting.then(() => null), ended]).catch(() => `not within ${flightSeconds} s`);
        if (failure === null) return;
        const { fastest, highest } = await page.evaluate(() => window.flown);
        assert.fail(`${what}: ${failure}; at most ${fastest} kt and ${highest.toFixed(0)} ft`);
    };

    // On the roll, flaps set and steady: the handle at the take-off flaps.
    await until("the roll with the take-off flaps", () => {
        const now = window.fed();
        return now !== null && now[61] >= 30 && now[329] >= 4000;
    });
    const flapsDown = (await shown())[329];
    const flapsDownPng = await render(modules[flapSelector], ["--set", `329=${flapsDown}`], "flaps-down.png");
    assert.equal(await differing(flapSelector, flapsDownPng), 0, `the flap handle at ${flapsDown}`);
    await until("55 kt, 300 ft and the flaps up", (down) => {
        const now = window.fed();
        return now !== null && window.flown.fastest >= 55 && window.flown.highest >= 300 && now[329] <= down - 2000;
    }, flapsDown);
    const { fastest, highest } = await page.evaluate(() => window.flown);

    await stopFlightgear();
    await page.waitForFunction(() => document.querySelector("#feed").dataset.stale === "true", { timeout: 5000 });
    const last = await shown();
    // What --record wrote reaches the feed's last time within a second or two.
    const recorded = path.join(scratch, "recorded.csv");
    let rows = [];
    for (let tries = 0; tries < 20 && rows.at(-1)?.time !== Number(last.time); ++tries) {
        await sleep(250);
        rows = flightRows(await readFile(path.join(projectRoot, recorded), "utf8"));
    }
    const end = rows.at(-1);
    assert.equal(end.time, Number(last.time));
    assert.ok(end[61] >= 55 && feetOverGround(end) >= 300 && end[329] <= flapsDown - 2000, JSON.stringify(end));
    for (const gauge of [speedTape, heightReadout, flapSelector]) {
        const png = await render(modules[gauge], ["--flight", recorded, "--at", last.time], `end-${gauge}.png`);
        assert.equal(await differing(gauge, png), 0, `gauge ${gauge} at feed time ${last.time}`);
        if (gauge === flapSelector) assert.notEqual(await differingPixels(page, flapsDownPng, { png, x: 0, y: 0 }), 0);
    }
    const dropped = await page.$$eval("#feed dd[data-drop]", (counts) =>
        Object.fromEntries(counts.map((count) => [count.dataset.drop, Number(count.textContent)])));
    assert.deepEqual(Object.values(dropped).filter((count) => count !== 0), [], JSON.stringify(dropped));
    console.log(`flown in ${((Date.now() - started) / 1000).toFixed(1)} s: ${fastest} kt, ${highest.toFixed(0)} ft, ` +
                `flaps ${flapsDown} then ${end[329]}`);
});
