// What the page holds, kept in this tab once the engine has gone (stopped,
// or its connection lost), so that a reload, which the service worker
// (sw.js) serves without the engine, shows the same panel, variables,
// activity and timing again, stopped. A page that reaches a running engine
// forgets it.
import { applyFrame, applyReport, state } from "./state.js";
import { Report } from "./protocol.js";

const storeKey = "gaugehost serve page held " + location.pathname;
const keptReports = [Report.timing, Report.playback, Report.layout, Report.feed, Report.curves];

const encode = (pixels) => {
    let text = "";
    for (let at = 0; at < pixels.length; at += 0x8000) text += String.fromCharCode(...pixels.subarray(at, at + 0x8000));
    return btoa(text);
};
const decode = (text) => Uint8ClampedArray.from(atob(text), (c) => c.charCodeAt(0));

export function keepHeld() {
    const held = {
        stopped: state.stopped,
        hello: { is: Report.hello, rate: state.rate, limits: state.limits, known: [...state.known.values()], gauges: state.gauges,
                 variables: state.variables, links: state.links, log: [...state.log].reverse() },
        reports: keptReports.filter((kind) => state[kind]).map((kind) => state[kind]),
        frames: state.frames.filter(Boolean).map(({ gauge, width, height, pixels }) => ({ gauge, width, height, pixels: encode(pixels) })),
    };
    // A flight's curves may be too large to keep: the rest is kept without them.
    for (const kept of [held, { ...held, reports: held.reports.filter((report) => report.is !== Report.curves) }]) {
        try {
            sessionStorage.setItem(storeKey, JSON.stringify(kept));
            return;
        } catch { /* too large: tried again without the curves */ }
    }
}

export const forgetHeld = () => { try { sessionStorage.removeItem(storeKey); } catch { /* nothing kept */ } };

// Shows what the page held before a reload, if it kept anything: true if it did.
export function showHeld() {
    let held = null;
    try { held = JSON.parse(sessionStorage.getItem(storeKey)); } catch { return false; }
    if (!held?.hello?.gauges) return false;
    applyReport(held.hello);
    for (const report of held.reports ?? []) applyReport(report);
    for (const frame of held.frames ?? []) applyFrame({ ...frame, pixels: decode(frame.pixels) });
    if (held.stopped) applyReport({ is: Report.stopped });
    return true;
}
