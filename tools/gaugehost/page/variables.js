// The variables the gauges read, or the user watches, each with labelled
// controls (low end, slider, high end, value), its unit, and which gauges
// read it; a search and a filter over them; and the links that make the
// stand-in simulator store an event's parameter in a variable. A value or a
// link that cannot be is said beside the field it was typed in.
import { element } from "./dom.js";
import { handControl } from "./flight.js";
import { hex, parseNumber, parseWord, shownValue } from "./numbers.js";
import { isPlotted, plot } from "./plots.js";
import { Request } from "./protocol.js";
import { gaugeLabel, listen, persist, persisted, state } from "./state.js";
import { keepRange, keptRange } from "./ranges.js";

const filters = [
    ["all", "every variable", () => true],
    ["read", "read by a gauge", (variable) => Object.keys(variable.readers).length > 0],
    ["unread", "read by no gauge", (variable) => Object.keys(variable.readers).length === 0],
    ["watched", "watched", (variable) => variable.watched],
    ["plotted", "plotted", (variable) => isPlotted(variable.token)],
];

// The slider's step: a power of ten near a two-thousandth of its range, so
// that what it sends has no more digits than a hand can choose.
function sliderStep(low, high) {
    const span = Math.abs(high - low);
    return span > 0 ? 10 ** Math.floor(Math.log10(span / 2000)) : 1;
}

// A slider's value on its step, without the float noise of adding steps.
function onStep(value, step) {
    const decimals = Math.max(0, -Math.floor(Math.log10(step)));
    return Number(value.toFixed(Math.min(decimals, 12)));
}

// "m", or the words saying there is no unit but the host's own numbers.
function unitOf(token) {
    const known = state.known.get(token);
    if (!known) return "unknown to gaugehost";
    return known.unit || "host's own units";
}

// The named value it is at ("10A"), or between ("between 5TO and 10A"),
// for a variable whose values gaugehost names (the flap detents); else "".
function markOf(token, value) {
    const marks = [...(state.known.get(token)?.marks ?? [])].sort((a, b) => a.value - b.value);
    if (!marks.length) return "";
    const at = marks.find((mark) => mark.value === value);
    if (at) return at.name;
    const above = marks.findIndex((mark) => mark.value > value);
    return above <= 0 ? (above === 0 ? `below ${marks[0].name}` : `above ${marks.at(-1).name}`)
        : `between ${marks[above - 1].name} and ${marks[above].name}`;
}

function labelled(text, control) {
    return element("label", { className: "labelled" }, element("span", { className: "label", textContent: text }), control);
}

function fieldError(className = "field-error") {
    return element("span", { className, role: "alert" });
}

export function startVariables(root, send) {
    const search = element("input", { type: "search", id: "variable-search", placeholder: "search: token, name or unit",
                                      title: "Show only the variables whose token, name or unit holds these words" });
    const filter = element("select", { id: "variable-filter", title: "which variables" },
                           ...filters.map(([value, label]) => new Option(label, value)));
    const list = element("div", { className: "variable-list" });
    const none = element("p", { className: "no-match", textContent: "No variable matches.", hidden: true });
    const watchField = element("input", { id: "watch-token", placeholder: "token", size: 8, title: "A variable's token, decimal or 0x" });
    watchField.setAttribute("list", "known-tokens");
    const knownTokens = element("datalist", { id: "known-tokens" });
    const watchError = fieldError();
    watchError.id = "watch-error";
    const watchForm = element("form", { className: "watch-form" },
        labelled("watch variable", watchField), knownTokens,
        element("button", { textContent: "Watch", id: "watch-add", type: "submit", title: "Show this variable, whether or not a gauge reads it" }), watchError);
    watchForm.addEventListener("submit", (event) => {
        event.preventDefault();
        const token = parseWord(watchField.value);
        watchError.textContent = token === null ? `${JSON.stringify(watchField.value.trim().slice(0, 20))} is no token (1..0xFFFFFFFF)`
            : token === 0 ? "token 0 names no variable" : "";
        if (watchError.textContent) return;
        watch(token, true);
        watchField.value = "";
    });

    root.append(element("h2", { textContent: "Variables" }),
                element("div", { className: "variable-search" }, search, filter), watchForm, list, none);
    startLinks(root, send);

    const rows = new Map();     // token -> its controls

    // The watched tokens are kept for this set of modules: a page opened on
    // a new serve of them asks for them again.
    const keptWatches = () => { const kept = persisted("watched", []); return Array.isArray(kept) ? kept.filter(Number.isInteger) : []; };
    function watch(token, watched) {
        const kept = keptWatches().filter((other) => other !== token);
        persist("watched", watched ? [...kept, token] : kept);
        send(Request.watch(token, watched));
    }
    listen("gauges", () => {
        for (const token of keptWatches())
            if (token > 0 && !state.variables.some((variable) => variable.token === token && variable.watched))
                send(Request.watch(token, true));
    });

    function row(token) {
        const known = state.known.get(token);
        const range = keptRange(token) ?? { low: known?.low ?? 0, high: known?.high ?? 1000 };
        const low = element("input", { type: "number", value: range.low, className: "low", step: "any", title: "The slider's low end" });
        const high = element("input", { type: "number", value: range.high, className: "high", step: "any", title: "The slider's high end" });
        const slider = element("input", { type: "range", className: "slider", title: "Drag to set the value" });
        const number = element("input", { type: "text", className: "value", size: 10, title: "The value: type one, decimal or 0x" });
        // Beside the value: its unit, and the detent it is at where the values are named.
        const unit = element("span", { className: "value-unit", textContent: known?.unit ?? "" });
        const mark = element("span", { className: "mark" });
        const pin = element("input", { type: "checkbox", className: "pin", title: "pinned: events leave it alone" });
        const watchBox = element("input", { type: "checkbox", className: "watch", title: "shown whether or not a gauge reads it" });
        const plotBox = element("input", { type: "checkbox", className: "plot", title: "in the strip chart" });
        const readers = element("div", { className: "readers" });
        const error = fieldError();
        const hand = handControl(token, send);
        const fitRange = () => {
            const lowest = parseNumber(low.value), highest = parseNumber(high.value);
            if (lowest === null || highest === null || lowest >= highest) {
                error.textContent = "the slider's low end must be a number below its high end";
                return false;
            }
            error.textContent = "";
            slider.min = lowest;
            slider.max = highest;
            slider.step = sliderStep(lowest, highest);
            return true;
        };
        fitRange();
        // A range that is one is kept for this set of modules.
        const changeRange = () => { if (fitRange()) keepRange(token, Number(low.value), Number(high.value)); };
        low.addEventListener("change", changeRange);
        high.addEventListener("change", changeRange);
        slider.addEventListener("input", () => send(Request.set(token, onStep(Number(slider.value), Number(slider.step)))));
        number.addEventListener("change", () => {
            const value = parseNumber(number.value);
            if (value === null) {
                error.textContent = `${JSON.stringify(number.value.trim().slice(0, 20))} is not a number (decimal, or 0x for hex)`;
                number.setAttribute("aria-invalid", "true");
                return;
            }
            error.textContent = "";
            number.setAttribute("aria-invalid", "false");
            send(Request.set(token, value));
        });
        pin.addEventListener("change", () => send(Request.pin(token, pin.checked)));
        watchBox.addEventListener("change", () => watch(token, watchBox.checked));
        plotBox.addEventListener("change", () => { plot(token, plotBox.checked); update(); });
        const name = element("div", { className: "name" },
            element("strong", { textContent: String(token) }),
            ` ${known?.name ?? "no name"} `, element("span", { className: "unit", textContent: `(${unitOf(token)})` }));
        const view = element("div", { className: "variable" }, name,
            element("div", { className: "controls" },
                    labelled("low", low), labelled("slider", slider), labelled("high", high), labelled("value", number),
                    element("span", { className: "value-notes" }, unit, mark)),
            element("div", { className: "toggles" },
                    element("label", {}, pin, " pin"), element("label", {}, watchBox, " watch"),
                    element("label", {}, plotBox, " plot"), hand.view),
            error, readers);
        view.dataset.token = token;
        slider.setAttribute("aria-label", `variable ${token}`);
        return { view, slider, number, mark, pin, watchBox, plotBox, readers, hand, error };
    }

    const shownVariables = () => state.variables.filter((variable) => variable.token !== 0);

    function matches(variable) {
        const test = filters.find(([value]) => value === filter.value)?.[2] ?? (() => true);
        const words = search.value.trim().toLowerCase();
        if (!test(variable)) return false;
        if (!words) return true;
        const known = state.known.get(variable.token);
        const text = `${variable.token} ${known?.name ?? ""} ${unitOf(variable.token)}`.toLowerCase();
        return words.split(/\s+/).every((word) => text.includes(word));
    }

    function update() {
        const variables = shownVariables();
        if (variables.length !== rows.size || variables.some(({ token }) => !rows.has(token))) {
            rows.clear();
            list.replaceChildren();
            for (const { token } of variables) {
                rows.set(token, row(token));
                list.append(rows.get(token).view);
            }
        }
        let shown = 0;
        for (const variable of variables) {
            const controls = rows.get(variable.token);
            const visible = matches(variable);
            controls.view.hidden = !visible;
            shown += visible;
            if (document.activeElement !== controls.slider) controls.slider.value = variable.value;
            if (document.activeElement !== controls.number && controls.number.getAttribute("aria-invalid") !== "true") {
                controls.number.value = shownValue(variable.value);
                controls.number.title = `exactly ${variable.value}`;
            }
            controls.mark.textContent = markOf(variable.token, variable.value);
            controls.pin.checked = variable.pinned;
            controls.watchBox.checked = Boolean(variable.watched);
            controls.plotBox.checked = isPlotted(variable.token);
            controls.hand.show(controls.view);
            const readers = Object.entries(variable.readers)
                .map(([gauge, count]) => `${gaugeLabel(Number(gauge))} ${count}/frame`);
            controls.readers.textContent =
                `${readers.length ? readers.join(", ") : "read by no gauge now"} · ${variable.reads} reads`;
        }
        none.hidden = shown > 0 || variables.length === 0;
    }

    function offerKnown() {
        knownTokens.replaceChildren(...[...state.known.values()].filter(({ token }) => token !== 0)
            .map(({ token, name }) => element("option", { value: String(token), label: `${token} ${name}` })));
    }

    search.addEventListener("input", update);
    filter.addEventListener("change", update);
    listen("variables", update);
    listen("gauges", offerKnown);
    // What playback changes of a row: whether its variable is played or taken by hand.
    listen("playback", () => rows.forEach(({ hand, view }) => hand.show(view)));
}

// The links: which event's parameter is stored in which variable. Adding a
// link for an event already linked replaces it, and says so.
function startLinks(root, send) {
    const links = element("ul", { className: "links" });
    const eventField = element("input", { placeholder: "0x100A2", size: 12, id: "link-event", title: "The event's number, decimal or 0x" });
    const tokenField = element("input", { placeholder: "329", size: 8, id: "link-token", title: "The variable that takes its parameter" });
    const error = fieldError();
    error.id = "link-error";
    const note = element("span", { className: "link-note", id: "link-note", role: "status" });
    const form = element("form", { className: "link-form" },
        labelled("event", eventField), " → ", labelled("variable", tokenField),
        element("button", { textContent: "Link", id: "link-add", type: "submit",
                            title: "Store the event's parameter in the variable when a gauge sends it" }), error, note);
    form.addEventListener("submit", (submitted) => {
        submitted.preventDefault();
        const event = parseWord(eventField.value), token = parseWord(tokenField.value);
        const quoted = (field) => JSON.stringify(field.value.trim().slice(0, 20));
        error.textContent = event === null ? `${quoted(eventField)} is no event number (0..0xFFFFFFFF, decimal or 0x)`
            : token === null ? `${quoted(tokenField)} is no variable token (1..0xFFFFFFFF)`
            : token === 0 ? "token 0 names no variable" : "";
        note.textContent = "";
        if (error.textContent) return;
        const before = state.links.find((link) => link.event === event);
        if (before && before.token !== token)
            note.textContent = `event ${hex(event)} was stored in variable ${before.token}; now in ${token}`;
        send(Request.link(event, token));
    });
    root.append(element("h2", { textContent: "Events stored in variables" }), links, form);
    listen("links", () => {
        links.replaceChildren(...state.links.map(({ event, token }) =>
            element("li", {},
                `event ${hex(event)} → variable ${token} `,
                element("button", { textContent: "remove", title: "Remove this link", onclick: () => send(Request.unlink(event)) }))));
    });
}
