// `serve --feed` flooded on loopback faster than any thread can read: every
// line sent is either taken or counted as dropped, by its reason or as lost
// before the feed read it, and the page shows those counts.
import assert from "node:assert/strict";
import dgram from "node:dgram";
import { after, before, describe, test } from "node:test";

import { freePort } from "./fed_panel.mjs";
import { openPanel } from "./serve_support.mjs";

// Sends each of `packets` once from one socket, as fast as the system takes
// them; resolves once every send has gone.
async function flood(port, packets) {
    const socket = dgram.createSocket("udp4");
    await Promise.all(packets.map((packet) => new Promise((resolve, reject) =>
        socket.send(packet, port, "127.0.0.1", (error) => (error ? reject(error) : resolve())))));
    await new Promise((resolve) => socket.close(resolve));
}

// Lines taken and dropped for any reason, as one feed report gives them.
const accounted = (feed) => feed.lines + Object.values(feed.dropped).reduce((sum, count) => sum + (count ?? 0), 0);

describe("a feed flooded on loopback", () => {
    let serve, browser, page, messages, port;
    // What the first flood brings the counts to once every line of it is
    // accounted for: the system's count of its drops comes a moment after
    // the reads, and the next test's counts must not take it in.
    let flooded;
    // The first feed report from message `since` on that `matches`.
    const reported = (matches, since, what) =>
        messages.waitFor((message) => message.is === "feed" && matches(message), { since, timeout: 30000, what });
    const shown = () => page.$eval("#feed", (section) => ({
        lines: Number(section.dataset.lines),
        dropped: Object.fromEntries([...section.querySelectorAll("dd[data-drop]")].map((count) => [count.dataset.drop, count.textContent])),
    }));

    before(async () => {
        port = await freePort();
        ({ serve, browser, page, messages } = await openPanel(["--feed", `udp:${port}`]));
    });

    after(async () => {
        await browser?.close();
        await serve?.stop();
    });

    test("100,000 lines: taken and counted add up to what was sent, within 1 %", async () => {
        const sent = 100000;
        const mark = messages.count;
        const start = messages.seen.findLast((message) => message.is === "feed");
        flooded = { count: (start ? accounted(start) : 0) + sent, since: mark };
        await flood(port, Array.from({ length: sent }, (_, i) => `${i / 1000},123.00,456.00,1362,8189\n`));
        const feed = await reported((feed) => accounted(feed) >= sent * 0.99, mark, "the flood accounted for");
        const { lines, dropped } = feed;
        console.log(`sent ${sent}: taken ${lines}, dropped ${JSON.stringify(dropped)}`);
        assert.notEqual(dropped.unread, null, "this system counts the packets it drops");
        assert.ok(accounted(feed) <= sent * 1.01, `${accounted(feed)} accounted for`);
        // The page shows the counts of the newest report.
        const newest = messages.seen.findLast((message) => message.is === "feed");
        await page.waitForFunction((lines) => document.getElementById("feed").dataset.lines === String(lines), {}, newest.lines);
        assert.deepEqual(await shown(), {
            lines: newest.lines,
            dropped: Object.fromEntries(Object.entries(newest.dropped).map(([reason, count]) => [reason, String(count)])),
        });
    });

    test("datagrams of 64 KB are each counted, as oversized or as lost before the feed read them", async () => {
        const before = await reported((feed) => accounted(feed) >= flooded.count, flooded.since, "the first flood accounted in full");
        const mark = messages.count;
        await flood(port, Array.from({ length: 100 }, () => Buffer.alloc(65000, 0x31)));
        const lost = (feed) => feed.dropped.oversized + feed.dropped.unread - before.dropped.oversized - before.dropped.unread;
        const feed = await reported((feed) => lost(feed) >= 100, mark, "the large datagrams counted");
        assert.equal(lost(feed), 100);
        assert.equal(accounted(feed) - accounted(before), 100);
    });
});
