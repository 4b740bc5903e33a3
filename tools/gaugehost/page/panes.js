// The screen's panes around the panel: the side pane (the selected gauge,
// the variables and links) and the pane below (activity, timing and any
// other part's tab). Each is resized by dragging its splitter and shown or
// hidden by its header button; their sizes, as shares of the window's
// width and height so that they suit a window of another size, are kept
// across reloads.
import { element } from "./dom.js";
import { listen, persist, persisted } from "./state.js";

const workbench = () => document.getElementById("workbench");
// The side pane's share of the window's width, the pane below's of its height.
const defaults = { side: 0.24, below: 0.22, sideOpen: true, belowOpen: true };
const smallest = { side: 220, below: 90 };         // in page pixels
const largest = 0.7;                                // of the window: the panel keeps the rest
let panes = { ...defaults };

const tabs = [];                // { button, body }

// A share as kept: a number from 0 to `largest`, or the default.
const bounded = (share, name) => {
    const value = Number(share);
    return Number.isFinite(value) && value > 0 && value <= largest ? value : defaults[name];
};
const windowSize = { side: () => innerWidth, below: () => innerHeight };
// The pane's size in page pixels in this window: its share, no smaller than its smallest.
const pixels = (name) => Math.round(Math.min(largest * windowSize[name](), Math.max(smallest[name], panes[name] * windowSize[name]())));

function show() {
    panes.side = bounded(panes.side, "side");
    panes.below = bounded(panes.below, "below");
    const style = workbench().style;
    style.setProperty("--side-width", panes.sideOpen ? `${pixels("side")}px` : "0px");
    style.setProperty("--below-height", panes.belowOpen ? `${pixels("below")}px` : "0px");
    for (const [name, open] of [["side", panes.sideOpen], ["below", panes.belowOpen]]) {
        document.getElementById(name).hidden = !open;
        document.getElementById(`${name}-splitter`).hidden = !open;
        document.getElementById(`${name}-toggle`).setAttribute("aria-pressed", String(open));
    }
    window.dispatchEvent(new Event("panes"));
}

function change(fields) {
    panes = { ...panes, ...fields };
    persist("pane shares", panes);
    show();
}

export const toggleSide = () => change({ sideOpen: !panes.sideOpen });
export const toggleBelow = () => change({ belowOpen: !panes.belowOpen });

// Dragging a splitter: the side pane's width from the right edge, the
// pane below's height from the bottom, each kept from taking the panel's
// whole room.
function dragSplitter(splitter, name) {
    splitter.addEventListener("pointerdown", (event) => {
        splitter.setPointerCapture(event.pointerId);
        event.preventDefault();
    });
    splitter.addEventListener("pointermove", (event) => {
        if (!splitter.hasPointerCapture(event.pointerId)) return;
        const box = workbench().getBoundingClientRect();
        const size = name === "side" ? box.right - event.clientX : box.bottom - event.clientY;
        const share = Math.max(smallest[name], size) / windowSize[name]();
        change({ [name]: Number(Math.min(largest, share).toFixed(4)) });
    });
}

// A tab of the pane below showing `body`, `title` its tooltip; the first
// tab added is shown first. Returns a function that brings the tab to the front.
export function addTab(name, body, title) {
    const bar = document.querySelector("#below .tabs");
    const button = element("button", { textContent: name, role: "tab", className: "tab", title });
    button.dataset.tab = name;
    body.classList.add("tab-body");
    body.dataset.tab = name;
    const tab = { button, body };
    tabs.push(tab);
    const choose = () => {
        for (const other of tabs) {
            other.button.setAttribute("aria-selected", String(other === tab));
            other.body.hidden = other !== tab;
        }
        persist("tab", name);
    };
    button.addEventListener("click", choose);
    bar.append(button);
    document.querySelector("#below .tab-bodies").append(body);
    if (tabs.length === 1) choose(); else body.hidden = true;
    return choose;
}

export function startPanes() {
    dragSplitter(document.getElementById("side-splitter"), "side");
    dragSplitter(document.getElementById("below-splitter"), "below");
    document.getElementById("side-toggle").addEventListener("click", toggleSide);
    document.getElementById("below-toggle").addEventListener("click", toggleBelow);
    show();
    window.addEventListener("resize", show);
    // The sizes and the tab kept for this set of modules, once the hello names them.
    listen("gauges", () => {
        panes = { ...defaults, ...persisted("pane shares", {}) };
        show();
        tabs.find(({ button }) => button.dataset.tab === persisted("tab", null))?.button.click();
    });
}
