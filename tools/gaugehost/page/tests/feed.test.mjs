// `serve --feed` fed the recorded take-off over UDP on loopback by
// feed/replay.mjs, in a real browser: at the end of each stretch replayed
// the speed tape, height readout and flap handle show what `render --flight
// --at T` draws from the same lines as a flight; bad packets are dropped and
// counted by reason while the engine keeps drawing; a variable held by hand
// keeps its value while the rest follow; and what `--record` wrote plays
// back to the frames shown.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import dgram from "node:dgram";
import { watch } from "node:fs";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { readRecording } from "../../feed/recording.mjs";
import { readProtocol } from "../../feed/protocol.mjs";
import { flightOf } from "../../feed/to_flight.mjs";
import { freePort } from "./fed_panel.mjs";
import { differingPixels, isVariable, openPanel, panelModules as modules, projectRoot, runGaugehost,
         untilFrame } from "./serve_support.mjs";

const feedFolder = path.join(projectRoot, "tools/gaugehost/feed");
const recording = readRecording(path.join(feedFolder, "tests/takeoff-phnl.recording"));
const protocol = readProtocol(path.join(feedFolder, "Protocol/gaugehost.xml"));
const scratch = path.join("build", "page-tests", "feed");
// The speed tape, the height readout and the flap handle first; then the other two.
const watched = [0, 1, 2];

// Sends `packets` (strings or Buffers) from `address` to 127.0.0.1:port, each once.
async function send(port, packets, address = "127.0.0.1") {
    const socket = dgram.createSocket("udp4");
    await new Promise((resolve, reject) => { socket.once("error", reject); socket.bind(0, address, resolve); });
    for (const packet of packets) await new Promise((resolve) => socket.send(packet, port, "127.0.0.1", resolve));
    await new Promise((resolve) => socket.close(resolve));
}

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
    let serve, browser, page, messages, port;
    const flight = path.join(scratch, "takeoff.csv");
    const recorded = path.join(scratch, "recorded.csv");
    const feedTime = () => page.$eval("#feed", (section) => section.dataset.time);
    const dropped = () => page.$$eval("#feed dd[data-drop]", (counts) =>
        Object.fromEntries(counts.map((count) => [count.dataset.drop, Number(count.textContent)])));
    const value = (token) => page.$eval(`.variable[data-token="${token}"] .value`, (field) => Number(field.value));
    const differing = (gauge, png) =>
        untilFrame(messages, gauge, () => differingPixels(page, png, { canvas: `canvas[data-gauge="${gauge}"]` }));
    // The first feed report from message `since` on that `matches`.
    const reported = (matches, since, what, timeout = 10000) =>
        messages.waitFor((message) => message.is === "feed" && matches(message), { since, timeout, what });

    before(async () => {
        await rm(path.join(projectRoot, scratch), { recursive: true, force: true });
        await mkdir(path.join(projectRoot, scratch), { recursive: true });
        await writeFile(path.join(projectRoot, flight), flightOf(recording, protocol, "recording").text);
        port = await freePort();
        ({ serve, browser, page, messages } = await openPanel(["--feed", `udp:${port}`, "--record", recorded], 1400));
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    const stretches = [[0, 20], [20, 45], [45, 72]];
    test("at the end of each stretch the gauges show what render --flight draws at its time", async () => {
        const fed = await page.$$eval(".variable[data-played='feed']", (rows) => rows.map((row) => Number(row.dataset.token)));
        assert.deepEqual(fed.sort((a, b) => a - b), [2, 61, 73, 329]);
        for (const [from, to] of stretches) {
            const mark = messages.count;
            const last = await replay(port, from, to);
            const atLast = await reported((feed) => feed.time === last, mark, `feed time ${last}`);
            const pngs = await Promise.all(watched.map((gauge) =>
                render(modules[gauge], flight, last, `fed-${gauge}-${last}.png`)));
            for (const gauge of watched)
                assert.equal(await differing(gauge, pngs[gauge]), 0, `gauge ${gauge} at feed time ${last}`);
            // Silent for a second: stale, and the gauges keep their last values.
            await reported((feed) => feed.stale, messages.seen.indexOf(atLast), "a stale feed", 5000);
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

    test("bad packets are dropped and counted by reason, and the engine draws on", async () => {
        const good = (time) => `${time},123.00,456.00,1362,8189`;
        const cases = [
            ["garbled", ["abc,1,2,3,4", "1,2,3,4,", "1,2, 3,4,5", "1,2,3,4,5\u0000", "1,2,3,4,12abc"]],
            ["columns", ["1,2,3,4", "1,2,3,4,5,6", "", "1;2;3;4;5"]],
            ["notFinite", ["1,inf,3,4,5", "1,2,nan,4,5", "1,2,3,1e999,5"]],
            ["oversized", [`${good(500)}${" ".repeat(1100)}`, Buffer.alloc(60000, 0x31)]],
            ["address", [good(501)], "127.0.0.2"],
        ];
        const before = await dropped();
        for (const [reason, packets, from] of cases) {
            const mark = messages.count;
            await send(port, packets, from);
            await reported((feed) => feed.dropped[reason] === before[reason] + packets.length, mark, reason, 5000)
                .catch(async () => assert.fail(`${reason}: ${JSON.stringify(await dropped())}`));
        }
        // A flood: 10,000 good lines within about a second; beyond 1000 a second, spread out, they are dropped.
        const linesBefore = await page.$eval("#feed", (section) => Number(section.dataset.lines));
        const flooding = messages.count;
        for (let batch = 0; batch < 100; ++batch) {
            await send(port, Array.from({ length: 100 }, (_, i) => good(600 + (batch * 100 + i) / 10000)));
            await new Promise((resolve) => setTimeout(resolve, 10));
        }
        await reported((feed) => feed.dropped.flood > 0, flooding, "a flood", 5000).catch(async () => assert.fail(`no flood counted: ${
            await page.$eval("#feed", (section) => Number(section.dataset.lines)) - linesBefore} lines taken`));
        const after = await dropped();
        for (const [reason] of cases) assert.equal(after[reason], before[reason] + cases.find(([r]) => r === reason)[1].length);
        // Once the flood is read and its second over (three feed reports, a
        // second apart, count the same), a good line is taken, and drawn.
        await messages.until((seen) => {
            const reports = seen.slice(flooding).filter((message) => message.is === "feed").slice(-3);
            return reports.length === 3 && reports.every((feed) =>
                feed.lines === reports[0].lines && feed.dropped.flood === reports[0].dropped.flood);
        }, { what: "the flood's end" });
        for (let tries = 0; tries < 10 && await feedTime() !== "700"; ++tries) {
            const mark = messages.count;
            await send(port, [good(700)]);
            await reported(() => true, mark, "a feed report");
        }
        assert.equal(await feedTime(), "700");
        assert.equal(await value(61), 123);
        const png = await runGaugehost(["render", modules[0], "--set", "61=123", "-o", path.join(scratch, "flooded.png")]);
        assert.equal(png.code, 0, png.stderr);
        assert.equal(await differing(0, await readFile(path.join(projectRoot, scratch, "flooded.png"))), 0);
    });
});

test("a feed or recording that cannot be had is one line and a non-zero exit, before anything starts", async () => {
    await mkdir(path.join(projectRoot, scratch), { recursive: true });
    const existing = path.join(scratch, "existing.csv");
    await writeFile(path.join(projectRoot, existing), "kept");
    const taken = dgram.createSocket("udp4");
    await new Promise((resolve) => taken.bind(0, "127.0.0.1", resolve));
    const busy = taken.address().port;
    const cases = [
        [["--feed", "tcp:5600"], /--feed "tcp:5600" is not udp:PORT/],
        [["--feed", "udp:0"], /--feed PORT "0" is out of range \(1 to 65535\)/],
        [["--feed", "udp:56x"], /--feed PORT "56x" is not/],
        [["--feed", `udp:${busy}`], new RegExp(`cannot listen on 127\\.0\\.0\\.1:${busy}`)],
        [["--record", existing], /--record ".*existing\.csv": exists already/],
    ];
    try {
        for (const [args, message] of cases) {
            const run = await runGaugehost(["serve", modules[0], ...args]);
            assert.notEqual(run.code, 0, args.join(" "));
            assert.match(run.stderr, message, args.join(" "));
            assert.equal(run.stderr.trim().split("\n").length, 1, run.stderr);
            assert.equal(run.stdout.length, 0, `${args.join(" ")}: the page's address was printed`);
        }
    } finally {
        taken.close();
    }
    assert.equal(await readFile(path.join(projectRoot, existing), "utf8"), "kept");
});
