// `serve --feed` fed the recorded take-off over UDP on loopback by
// feed/replay.mjs, in a real browser: at the end of each stretch replayed
// the speed tape, height readout and flap handle show what `render --flight
// --at T` draws from the same lines as a flight; a variable held by hand
// keeps its value while the rest follow; and what `--record` wrote plays
// back to the frames shown. Bad packets: feed_drops.test.mjs.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { watch } from "node:fs";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { before, describe, test } from "node:test";

import { readRecording } from "../../feed/recording.mjs";
import { readProtocol } from "../../feed/protocol.mjs";
import { flightOf } from "../../feed/to_flight.mjs";
import { fedPanel } from "./fed_tests.mjs";
import { differingPixels, isVariable, panelModules as modules, projectRoot, runGaugehost } from "./serve_support.mjs";

const feedFolder = path.join(projectRoot, "tools/gaugehost/feed");
const recording = readRecording(path.join(feedFolder, "tests/takeoff-phnl.recording"));
const protocol = readProtocol(path.join(feedFolder, "Protocol/gaugehost.xml"));
const scratch = path.join("build", "page-tests", "feed");
// The speed tape, the height readout and the flap handle first; then the other two.
const watched = [0, 1, 2];

// Replays the recording's packets arriving within [from, to) seconds, 16
// times faster than they came: about 500 lines a second, half what the
// feed takes before it counts a flood.
async function replay(port, from, to) {
    const stretch = recording.filter(({ seconds }) => seconds >= from && seconds < to)
        .map(({ seconds, line }) => `${(seconds - from).toFixed(3)}\t${line}\n`).join("");
    const file = path.join(projectRoot, scratch, `stretch-${from}.recording`);
    await writeFile(file, stretch);
    const child = spawn("node", [path.join(feedFolder, "replay.mjs"), "--port", String(port), "--speed", "16", file],
                        { stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => { errors += chunk; });
    const code = await new Promise((resolve) => child.on("exit", resolve));
    assert.equal(code, 0, errors);
    return Number(stretch.trimEnd().split("\n").pop().split("\t")[1].split(",")[0]);
}

// The text of `file` once `holds` it, read again at each change the file
// system reports; rejects after `seconds`.
function textOnce(file, holds, seconds = 5) {
    return new Promise((resolve, reject) => {
        let done = false;
        const finish = (error, text) => {
            if (done) return;
            done = true;
            clearTimeout(timer);
            watcher.close();
            if (error) reject(error);
            else resolve(text);
        };
        const watcher = watch(file);
        const timer = setTimeout(() => finish(new Error(`${file}: not as wanted within ${seconds} s`)), seconds * 1000);
        const look = async () => {
            const text = await readFile(file, "utf8").catch(() => "");
            if (holds(text)) finish(null, text);
        };
        watcher.on("change", look);
        look();
    });
}

async function render(module, flight, at, name) {
    const output = path.join(scratch, name);
    const run = await runGaugehost(["render", module, "--flight", flight, "--at", String(at), "-o", output]);
    assert.equal(run.code, 0, run.stderr);
    return readFile(path.join(projectRoot, output));
}

describe("a panel live on the recorded take-off", () => {
    const flight = path.join(scratch, "takeoff.csv");
    const recorded = path.join(scratch, "recorded.csv");
    const panel = fedPanel(scratch, ["--record", recorded]);
    const { feedTime, value, differing, reported } = panel;
    let page, messages, port;

    before(async () => {
        ({ page, messages, port } = panel);
        await writeFile(path.join(projectRoot, flight), flightOf(recording, protocol, "recording").text);
    });

    const stretches = [[0, 20], [20, 45], [45, 72]];
    test("at the end of each stretch the gauges show what render --flight draws at its time", async () => {
        const fed = await page.$$eval(".variable[data-played='feed']", (rows) => rows.map((row) => Number(row.dataset.token)));
        assert.deepEqual(fed.sort((a, b) => a - b), [2, 61, 73, 329]);
        for (const [from, to] of stretches) {
            const mark = messages.count;
            const last = await replay(port, from, to);
            const atLast = await reported((feed) => feed.time === last, mark, `feed time ${last}`);
            // Silent for a second: stale, and the gauges keep their last
            // values; the renders run meanwhile.
            const [pngs] = await Promise.all([
                Promise.all(watched.map((gauge) => render(modules[gauge], flight, last, `fed-${gauge}-${last}.png`))),
                reported((feed) => feed.stale, messages.seen.indexOf(atLast), "a stale feed", 5000)]);
            for (const gauge of watched)
                assert.equal(await differing(gauge, pngs[gauge]), 0, `gauge ${gauge} at feed time ${last}`);
            assert.equal(await feedTime(), String(last));
        }
    });

    test("a variable held by hand keeps its value while the rest follow the feed; the recording plays back to the frames shown", async () => {
        let mark = messages.count;
        await page.click('.variable[data-token="329"] input.hand');
        await messages.waitFor((message) => message.is === "playback" && message.taken.includes(329), { since: mark });
        assert.equal(await page.$eval('.variable[data-token="329"]', (row) => row.dataset.played), "hand");
        await page.$eval('.variable[data-token="329"] .value', (field) => {
            field.value = "13649";
            field.dispatchEvent(new Event("change"));
        });
        mark = messages.count;
        const last = await replay(port, 72, 90);
        await reported((feed) => feed.time === last, mark, `feed time ${last}`);
        const line = recording.findLast(({ line }) => Number(line.split(",")[0]) === last).line.split(",").map(Number);
        await messages.waitFor(isVariable(61, line[1]), { since: mark, timeout: 5000 });
        assert.equal(await value(329), 13649);
        // Written out within a second of the wall clock: the last row holds the fed speed and the flap held by hand.
        const text = await textOnce(path.join(projectRoot, recorded), (text) => {
            const rows = text.trimEnd().split("\n");
            const columns = rows[0].split(","), row = rows.at(-1).split(",").map(Number);
            return rows.length > 1 && row[columns.indexOf("61")] === line[1] && row[columns.indexOf("329")] === 13649;
        });
        assert.match(text, /^time,2,61,73,329\n/);
        // The frame shown at the end, the flap held by hand, is the recording's
        // at that time; and at the end of each stretch fed before, the
        // recording draws what the feed's lines do. The renders run side by side.
        const ends = stretches.map(([, to]) => Number(recording.findLast(({ seconds }) => seconds < to).line.split(",")[0]));
        const [shown, ...pairs] = await Promise.all([
            Promise.all(watched.map((gauge) => render(modules[gauge], recorded, last, `recorded-${gauge}.png`))),
            ...ends.flatMap((at) => watched.map((gauge) => Promise.all([
                render(modules[gauge], flight, at, `flight-${gauge}-${at}.png`),
                render(modules[gauge], recorded, at, `recording-${gauge}-${at}.png`)]))),
        ]);
        for (const gauge of watched)
            assert.equal(await differing(gauge, shown[gauge]), 0, `gauge ${gauge} from the recording at ${last}`);
        for (const [i, [fromFlight, fromRecording]] of pairs.entries()) {
            const at = ends[Math.floor(i / watched.length)], gauge = watched[i % watched.length];
            assert.equal(await differingPixels(page, fromFlight, { png: fromRecording, x: 0, y: 0 }), 0,
                         `gauge ${gauge} at ${at}`);
        }
    });

});
