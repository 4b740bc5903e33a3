// What the feed's tests share: a fed panel for the tests of a describe.
import { mkdir, rm } from "node:fs/promises";
import path from "node:path";
import { after, before } from "node:test";

import { freePort } from "./fed_panel.mjs";
import { differingPixels, openPanel, projectRoot, untilFrame } from "./serve_support.mjs";

// Five gauges served with a feed on a free port and `options`, open on a
// page, from before the calling describe's tests to after them, its scratch
// folder `folder` made anew first; and what its tests ask of the page.
export function fedPanel(folder, options = []) {
    const panel = {};
    before(async () => {
        await rm(path.join(projectRoot, folder), { recursive: true, force: true });
        await mkdir(path.join(projectRoot, folder), { recursive: true });
        panel.port = await freePort();
        Object.assign(panel, await openPanel(["--feed", `udp:${panel.port}`, ...options], 1400));
    });
    after(async () => {
        await panel.browser?.close();
        await panel.serve?.stop();
    });
    panel.feedTime = () => panel.page.$eval("#feed", (section) => section.dataset.time);
    panel.dropped = () => panel.page.$$eval("#feed dd[data-drop]", (counts) =>
        Object.fromEntries(counts.map((count) => [count.dataset.drop, Number(count.textContent)])));
    panel.value = (token) => panel.page.$eval(`.variable[data-token="${token}"] .value`, (field) => Number(field.value));
    panel.differing = (gauge, png) => untilFrame(panel.messages, gauge, () =>
        differingPixels(panel.page, png, { canvas: `canvas[data-gauge="${gauge}"]` }));
    // The first feed report from message `since` on that `matches`.
    panel.reported = (matches, since, what, timeout = 10000) =>
        panel.messages.waitFor((message) => message.is === "feed" && matches(message), { since, timeout, what });
    return panel;
}
