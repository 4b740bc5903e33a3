// The feed (serve --feed): where its lines come from, how many a second,
// how old the last one is, stale once it is older than a second, and the
// packets dropped for each reason, those the system dropped before the
// feed could read them included (where the system does not count them,
// the page says so).
import { element } from "./dom.js";
import { listen, state } from "./state.js";

const reasons = [
    ["address", "from another address"],
    ["garbled", "garbled"],
    ["columns", "wrong column count"],
    ["notFinite", "not finite"],
    ["oversized", "oversized"],
    ["flood", "too many a second"],
    ["unread", "lost before read"],
];

export function startFeed(root) {
    const summary = element("div", { className: "feed-summary" });
    const drops = element("dl", { className: "feed-drops" });
    root.append(element("h2", { textContent: "Feed" }), summary, drops);
    listen("feed", () => {
        const feed = state.feed;
        root.hidden = false;
        root.dataset.stale = feed.stale;
        root.dataset.time = feed.time ?? "";
        root.dataset.lines = feed.lines;
        const age = feed.ageSeconds === null ? "no line yet" : `last line ${feed.ageSeconds.toFixed(1)} s ago`;
        summary.textContent = `${feed.source} · ${feed.linesPerSecond.toFixed(1)} lines/s · ${age}` +
            `${feed.time === null ? "" : ` · feed time ${feed.time} s`} · ${feed.lines} lines${feed.stale ? " · stale" : ""}`;
        drops.replaceChildren(...reasons.flatMap(([reason, label]) => {
            const counted = feed.dropped[reason];
            const count = element("dd", { textContent: counted === null ? "not counted here" : String(counted ?? 0) });
            count.dataset.drop = reason;
            return [element("dt", { textContent: label }), count];
        }));
    });
}
