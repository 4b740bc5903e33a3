// The one state the page shows: only the engine's messages change it. Each
// part of the screen listens for the kinds of change it draws.
import { Report } from "./protocol.js";

export const logLength = 500;

export const state = {
    connected: false,
    stopped: false,
    rate: 0,
    known: new Map(),       // token -> { name, unit, low, high }
    gauges: [],             // index -> the engine's gauge record
    frames: [],             // index -> { width, height, pixels }
    variables: [],          // the engine's variable records, in token order
    links: [],
    log: [],                // newest first, at most logLength
    timing: null,
    playback: { file: null },   // the engine's playback record; file null: no flight
    layout: { file: null, zoom: null, places: [] },   // as opened or last saved
    feed: null,             // the engine's feed record; null: no feed
    curves: null,           // the flight's curves; null: no flight
    limits: null,           // the engine's { zoom: { low, high }, place, gap }
    elements: [],           // index -> the newest element report of a gauge inspected
};

const listeners = new Map();

export function listen(kind, listener) {
    if (!listeners.has(kind)) listeners.set(kind, []);
    listeners.get(kind).push(listener);
}

function changed(kind, detail) {
    for (const listener of listeners.get(kind) ?? []) listener(detail);
}

export function applyReport(message) {
    switch (message.is) {
        case Report.hello:
            state.rate = message.rate;
            state.limits = message.limits;
            storeKey = "gaugehost serve " + JSON.stringify(message.gauges.map((gauge) => gauge.module));
            // What happened before this page came: the engine's newest entries, oldest first.
            state.log = [...message.log].reverse().slice(0, logLength);
            state.known = new Map(message.known.map((info) => [info.token, info]));
            state.gauges = message.gauges;
            state.variables = message.variables;
            state.links = message.links;
            changed("gauges");
            changed("variables");
            changed("links");
            break;
        case Report.gauge:
            state.gauges[message.index] = message;
            changed("gauge", message.index);
            break;
        case Report.variables:
            state.variables = withChanges(state.variables, message.variables);
            changed("variables");
            break;
        case Report.links:
            state.links = message.links;
            changed("links");
            break;
        case Report.log:
            state.log = [...message.entries.reverse(), ...state.log].slice(0, logLength);
            changed("log", message.entries);
            break;
        case Report.timing:
        case Report.playback:
        case Report.feed:
        case Report.curves:
        case Report.layout:
            // Kept whole, each under its own name.
            state[message.is] = message;
            changed(message.is);
            break;
        case Report.elements:
            state.elements[message.gauge] = message;
            changed("elements", message.gauge);
            break;
        case Report.stopped:
            state.stopped = true;
            changed("connection");
            break;
    }
}

// The engine sends a variable's whole record when it changes: each replaces
// the one held for its token, a new token joins in token order.
function withChanges(variables, changes) {
    const byToken = new Map(variables.map((variable) => [variable.token, variable]));
    const added = changes.some((variable) => !byToken.has(variable.token));
    for (const variable of changes) byToken.set(variable.token, variable);
    const merged = [...byToken.values()];
    return added ? merged.sort((a, b) => a.token - b.token) : merged;
}

export function applyFrame(frame) {
    state.frames[frame.gauge] = frame;
    changed("frame", frame.gauge);
}

export function setConnected(connected) {
    state.connected = connected;
    changed("connection");
}

// "velmira.gau" for gauge 0, as the log and the variables name it.
export function gaugeLabel(index) {
    const gauge = state.gauges[index];
    if (!gauge) return `gauge ${index}`;
    return gauge.module.split(/[\\/]/).pop();
}

// What this page keeps across reloads, in the browser, for this set of
// modules (known from the hello on): each key's value as JSON.
let storeKey = null;

export function persisted(key, fallback) {
    if (storeKey === null) return fallback;
    try {
        const kept = JSON.parse(localStorage.getItem(storeKey) ?? "{}");
        return key in kept ? kept[key] : fallback;
    } catch {
        return fallback;
    }
}

export function persist(key, value) {
    if (storeKey === null) return;
    let kept = {};
    try { kept = JSON.parse(localStorage.getItem(storeKey) ?? "{}"); } catch { /* a damaged store starts again */ }
    kept[key] = value;
    try { localStorage.setItem(storeKey, JSON.stringify(kept)); } catch { /* full or refused: not kept */ }
}
