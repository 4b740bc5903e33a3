// The variables the gauges read, each with its controls, and the links that
// make the stand-in simulator store an event's parameter in a variable.
import { element } from "./dom.js";
import { handControl } from "./flight.js";
import { Request } from "./protocol.js";
import { gaugeLabel, listen, state } from "./state.js";
import { keepRange, keptRange } from "./ranges.js";

function parseNumber(text) {
    const value = /^\s*0x/i.test(text) ? parseInt(text, 16) : Number(text);
    return Number.isFinite(value) ? value : null;
}

export function startVariables(root, send) {
    const list = element("div", { className: "variable-list" });
    const links = element("ul", { className: "links" });
    const eventField = element("input", { placeholder: "event 0x100A2", size: 12, id: "link-event" });
    const tokenField = element("input", { placeholder: "variable 329", size: 8, id: "link-token" });
    const addLink = element("button", {
        textContent: "Link", id: "link-add",
        onclick: () => {
            const event = parseNumber(eventField.value), token = parseNumber(tokenField.value);
            if (event !== null && token !== null) send(Request.link(event, token));
        },
    });
    root.append(element("h2", { textContent: "Variables" }), list,
                element("h2", { textContent: "Events stored in variables" }), links,
                element("div", { className: "link-form" }, eventField, " → ", tokenField, addLink));

    const rows = new Map();     // token -> its controls

    function row(token) {
        const known = state.known.get(token);
        const range = keptRange(token) ?? { low: known?.low ?? 0, high: known?.high ?? 1000 };
        const low = element("input", { type: "number", value: range.low, className: "low", title: "slider's low end" });
        const high = element("input", { type: "number", value: range.high, className: "high", title: "slider's high end" });
        const slider = element("input", { type: "range", className: "slider", step: "any" });
        const number = element("input", { type: "text", className: "value", size: 10 });
        const pin = element("input", { type: "checkbox", className: "pin", title: "pinned: events leave it alone" });
        const readers = element("div", { className: "readers" });
        const hand = handControl(token, send);
        const fitRange = () => { slider.min = low.value; slider.max = high.value; };
        fitRange();
        const changeRange = () => { fitRange(); keepRange(token, Number(low.value), Number(high.value)); };
        low.addEventListener("change", changeRange);
        high.addEventListener("change", changeRange);
        slider.addEventListener("input", () => send(Request.set(token, Number(slider.value))));
        number.addEventListener("change", () => {
            const value = parseNumber(number.value);
            if (value !== null) send(Request.set(token, value));
        });
        pin.addEventListener("change", () => send(Request.pin(token, pin.checked)));
        const name = known ? `${known.name}${known.unit ? ` (${known.unit})` : ""}` : "";
        const view = element("div", { className: "variable" },
            element("div", { className: "name" }, element("strong", { textContent: String(token) }), ` ${name}`),
            element("div", { className: "controls" }, low, slider, high, number, element("label", {}, pin, " pin"), hand.view),
            readers);
        view.dataset.token = token;
        return { view, slider, number, pin, readers, hand };
    }

    function update() {
        const tokens = state.variables.map((variable) => variable.token);
        if (tokens.length !== rows.size || tokens.some((token) => !rows.has(token))) {
            rows.clear();
            list.replaceChildren();
            for (const token of tokens) {
                rows.set(token, row(token));
                list.append(rows.get(token).view);
            }
        }
        for (const variable of state.variables) {
            const controls = rows.get(variable.token);
            if (document.activeElement !== controls.slider) controls.slider.value = variable.value;
            if (document.activeElement !== controls.number) controls.number.value = variable.value;
            controls.pin.checked = variable.pinned;
            controls.hand.show(controls.view);
            const readers = Object.entries(variable.readers)
                .map(([gauge, count]) => `${gaugeLabel(Number(gauge))} ${count}/frame`);
            controls.readers.textContent =
                `${readers.length ? readers.join(", ") : "read by no gauge now"} · ${variable.reads} reads`;
        }
    }

    function showLinks() {
        links.replaceChildren(...state.links.map(({ event, token }) =>
            element("li", {},
                `event 0x${event.toString(16).toUpperCase()} → variable ${token} `,
                element("button", { textContent: "remove", onclick: () => send(Request.unlink(event)) }))));
    }

    listen("variables", update);
    // What playback changes of a row: whether its variable is played or taken by hand.
    listen("playback", () => rows.forEach(({ hand, view }) => hand.show(view)));
    listen("links", showLinks);
}
