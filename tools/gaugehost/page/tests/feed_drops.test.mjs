// `serve --feed` sent bad packets and a flood on loopback, in a real
// browser: each is dropped and counted by its reason while the engine keeps
// drawing; and a feed or recording that cannot be had is refused before
// anything starts.
import assert from "node:assert/strict";
import dgram from "node:dgram";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";

import { fedPanel } from "./fed_tests.mjs";
import { panelModules as modules, projectRoot, runGaugehost } from "./serve_support.mjs";

// Sends `packets` (strings or Buffers) from `address` to 127.0.0.1:port, each once.
async function send(port, packets, address = "127.0.0.1") {
    const socket = dgram.createSocket("udp4");
    await new Promise((resolve, reject) => { socket.once("error", reject); socket.bind(0, address, resolve); });
    for (const packet of packets) await new Promise((resolve) => socket.send(packet, port, "127.0.0.1", resolve));
    await new Promise((resolve) => socket.close(resolve));
}

describe("bad feeds", () => {
    const folder = path.join("build", "page-tests", "feed-drops");
    const panel = fedPanel(folder);
    const { feedTime, dropped, value, differing, reported } = panel;

    test("bad packets are dropped and counted by reason, and the engine draws on", async () => {
        const { page, messages, port } = panel;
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
        const png = await runGaugehost(["render", modules[0], "--set", "61=123", "-o", path.join(folder, "flooded.png")]);
        assert.equal(png.code, 0, png.stderr);
        assert.equal(await differing(0, await readFile(path.join(projectRoot, folder, "flooded.png"))), 0);
    });

    test("a feed or recording that cannot be had is one line and a non-zero exit, before anything starts", async () => {
        const existing = path.join(folder, "existing.csv");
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
            // Side by side: each is a serve of its own.
            await Promise.all(cases.map(async ([args, message]) => {
                const run = await runGaugehost(["serve", modules[0], ...args]);
                assert.notEqual(run.code, 0, args.join(" "));
                assert.match(run.stderr, message, args.join(" "));
                assert.equal(run.stderr.trim().split("\n").length, 1, run.stderr);
                assert.equal(run.stdout.length, 0, `${args.join(" ")}: the page's address was printed`);
            }));
        } finally {
            taken.close();
        }
        assert.equal(await readFile(path.join(projectRoot, existing), "utf8"), "kept");
    });
});
