// The panel's layout: where each gauge lies on the board, in gauge pixels
// from the board's top-left corner. With Arrange on, gauges are dragged into
// place on a grid they snap to, the one dragged on top; their x and y can
// also be typed, each move can be undone, and gauges that overlap are said
// so. Save writes the places and the zoom to the layout file serve was
// started with, or, without one, downloads the layout. Without a layout the
// board packs the gauges into rows that fill its room (flow.js).
//
// The board's layers: each place is a box the size of its gauge at the
// zoom, holding the gauge's canvas and every overlay over it (the failed
// gauge's placeholder, the inspector's highlight), stacked by the place's
// rank, the gauge dragged last on top; every caption bar lies under every
// picture, so that a caption never hides a neighbour's art.
import { element } from "./dom.js";
import { Request } from "./protocol.js";
import { gaugeLabel, listen, state } from "./state.js";
import { shortcut } from "./shortcuts.js";
import { flowBoxes } from "./flow.js";

const snaps = [1, 5, 10, 20];
// The box a gauge without a picture is given, as render --layout draws it.
export const missingGaugeSize = 40;
const undoKept = 100;
// A caption bar's height, in page pixels, above or below its gauge: two
// lines, the module's name over its status.
export const captionHeight = 28;
// A narrow face where there is one, so that a small gauge's name fits over it.
const captionFont = '11px "Liberation Sans Narrow", "Arial Narrow", "DejaVu Sans Condensed", system-ui, sans-serif';
const captionPadding = 6;           // its padding left and right, in page pixels
const dotWidth = 9;                 // the status's dot and the space after it

let moved = [];                 // index -> { x, y } given on this page since the layout came
const undone = [];              // the moved places before each move, newest last
const places = [];              // index -> { wrapper, x, y }: the elements showing each place
let board = null;
let page = null;                // { send, zoom } from the panel
let arranging = false;
let snap = 5;
let saving = false;
let ranks = [];                 // index -> its place in the stacking, the gauge dragged last highest
let flowed = [];                // index -> { x, y } as the board packs them without a layout
let notes = null;               // { overlap, saved, undo } elements of the toolbar

const clampPlace = (value) => Math.min(state.limits.place, Math.max(0, Math.round(value)));

// A gauge's size in gauge pixels: its frame's, its header's, or the box drawn in its place.
export function gaugeSize(index) {
    const frame = state.frames[index], gauge = state.gauges[index];
    return { width: frame?.width || gauge?.width || missingGaugeSize, height: frame?.height || gauge?.height || missingGaugeSize };
}

// Where the gauge lies: moved here, placed by the layout, or where the
// board packs it.
export function placeOf(index) {
    return moved[index] ?? state.layout.places[index] ?? flowed[index] ?? { x: 0, y: 0 };
}

// Whether the board packs the gauges itself: no layout places them and none was moved.
const flowing = () => !state.layout.places.length && !moved.length;

// A caption's text as wide as it shows, in page pixels; each text measured once.
let measure = null;
const widths = new Map();
function textWidth(text) {
    if (!widths.has(text)) {
        measure ??= document.createElement("canvas").getContext("2d");
        measure.font = captionFont;
        widths.set(text, Math.ceil(measure.measureText(text).width));
    }
    return widths.get(text);
}

// The caption's forms, widest first: the module's file name over its
// status; the name without ".gau" over the status; that name over the
// status's dot alone (the status in words in its tooltip).
const captionForms = ["whole", "short", "dot"];
const captionName = (index, form) => (form === "whole" ? gaugeLabel(index) : gaugeLabel(index).replace(/\.gau$/i, ""));

// The width a caption needs in `form`, in page pixels.
function captionNeeds(index, form = "whole") {
    const status = form === "dot" ? "" : state.gauges[index]?.status ?? "";
    return Math.max(textWidth(captionName(index, form)), textWidth(status) + dotWidth) + captionPadding;
}

// Packs the gauges for a board `room` page pixels wide at `zoom`, each box
// with its caption's room above it; a no-op where a layout or a move places them.
function reflow(zoom, room) {
    if (!flowing()) return;
    const strip = Math.ceil(captionHeight / zoom);
    const boxes = state.gauges.map((_, index) => {
        const { width, height } = gaugeSize(index);
        return { width: Math.max(width, Math.ceil(captionNeeds(index) / zoom)), height: height + strip };
    });
    flowed = flowBoxes(boxes, Math.floor(room / zoom), state.limits.gap).map(({ x, y }) => ({ x, y: y + strip }));
}

// The board's size in page pixels at `zoom`: every gauge's box at its
// place and every caption bar beside it (`captions` from captionBars), and
// the margin above it that holds the captions above a layout's top row.
function boardSize(zoom, captions) {
    const edges = state.gauges.map((_, index) => {
        const place = placeOf(index), size = gaugeSize(index), caption = captions[index];
        const below = caption.side === "below" ? caption.offset + captionHeight : 0;
        const above = caption.side === "above" ? caption.offset + captionHeight : 0;
        return { right: Math.max((place.x + size.width) * zoom, place.x * zoom + caption.width),
                 bottom: (place.y + size.height) * zoom + below, top: place.y * zoom - above };
    });
    return { width: Math.max(0, ...edges.map(({ right }) => right)), height: Math.max(0, ...edges.map(({ bottom }) => bottom)),
             margin: Math.max(0, ...edges.map(({ top }) => -top)) };
}

// The largest zoom from `low` to `high` at which the whole board, captions
// and all, fits a room of `width` × `height` page pixels; `low` if none does.
export function fitZoom(width, height, low, high) {
    for (let zoom = high; zoom > low; --zoom) {
        reflow(zoom, width);
        const size = boardSize(zoom, captionBars(zoom));
        if (size.width <= width && size.height + size.margin <= height) return zoom;
    }
    return low;
}

export const isArranging = () => arranging;

// Keeps the places as they are now for Undo, before a move (a whole drag is one).
function keepForUndo() {
    undone.push([...moved]);
    if (undone.length > undoKept) undone.shift();
}

function undo() {
    if (!undone.length) return;
    moved = undone.pop();
    arrange();
}

// Moving one gauge fixes every place as shown, so the others stay put.
function move(index, place) {
    state.gauges.forEach((_, other) => { moved[other] = placeOf(other); });
    moved[index] = { x: clampPlace(place.x), y: clampPlace(place.y) };
    arrange();
}

const boxes = () => state.gauges.map((_, index) => ({ ...placeOf(index), ...gaugeSize(index) }));
const intersect = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// The pairs of gauges whose boxes share a pixel, as "0 and 3".
function overlaps() {
    const all = boxes();
    const pairs = [];
    all.forEach((a, i) => all.slice(i + 1).forEach((b, offset) => { if (intersect(a, b)) pairs.push([i, i + 1 + offset]); }));
    return pairs;
}

// Each gauge's caption bar, { side, offset, width, form } in page pixels:
// above or below it, in the widest of its forms that covers no gauge and
// no caption placed before, or further down below the captions in its way;
// failing that, above it (below where above covers another gauge) as wide
// as the room up to the next gauge in its way allows, and at least as wide
// as the gauge.
function captionBars(zoom) {
    const all = boxes(), strip = captionHeight / zoom;
    const taken = [];               // the caption bars placed so far, in gauge pixels
    const blocked = (area, self) => taken.some((bar) => intersect(area, bar)) ||
        all.some((box, other) => other !== self && intersect(area, box));
    return all.map((box, index) => {
        // `offset`: in gauge pixels from the gauge's edge.
        const strips = { above: (offset) => box.y - offset - strip, below: (offset) => box.y + box.height + offset };
        const bar = (side, offset, width) => ({ x: box.x, y: strips[side](offset), width: Math.max(box.width, width / zoom), height: strip });
        const lower = taken.map((other) => other.y + other.height - box.y - box.height).filter((offset) => offset > 0).sort((a, b) => a - b);
        const tries = captionForms.flatMap((form) => [0, ...lower].flatMap((offset) =>
            (offset ? ["below"] : ["above", "below"]).map((side) => ({ side, offset, form, width: captionNeeds(index, form) }))));
        const free = tries.find(({ side, offset, width }) => !blocked(bar(side, offset, width), index));
        let chosen;
        if (free) {
            chosen = { ...free, offset: free.offset * zoom, width: Math.max(box.width * zoom, free.width) };
        } else {
            const covered = (area) => all.filter((other, at) => at !== index && intersect(area, other));
            const side = covered(bar("above", 0, 0)).length && !covered(bar("below", 0, 0)).length ? "below" : "above";
            const full = captionNeeds(index);
            const room = Math.min(full, ...covered(bar(side, 0, full)).filter((other) => other.x > box.x).map((other) => (other.x - box.x) * zoom));
            chosen = { side, offset: 0, width: Math.max(box.width * zoom, room), form: room < full ? "dot" : "whole" };
        }
        taken.push(bar(chosen.side, chosen.offset / zoom, chosen.width));
        return chosen;
    });
}

function save() {
    saving = true;
    const zoom = page.zoom();
    const shown = state.gauges.map((_, index) => placeOf(index));
    if (state.layout.file) {
        page.send(Request.save(zoom, shown));
        return;
    }
    // Absolute, in the host's form: the file renders from whatever folder it is saved in.
    const layout = { gauges: state.gauges.map((gauge, index) => ({ module: gauge.hostPath ?? gauge.module, ...shown[index] })), zoom };
    const text = JSON.stringify(layout, null, 2) + "\n";
    element("a", { href: URL.createObjectURL(new Blob([text], { type: "application/json" })), download: "panel.json" }).click();
    saved("downloaded panel.json");
}

function saved(text) {
    saving = false;
    notes.saved.textContent = `${text} at ${new Date().toLocaleTimeString()}`;
    notes.saved.hidden = false;
}

// The toolbar's part: Arrange, the grid's snap and Save.
export function startLayout(panelBoard, panel) {
    board = panelBoard;
    page = panel;
    const arrangeBox = element("input", { type: "checkbox", id: "arrange", title: "Drag gauges into place (a)" });
    const snapChoice = element("select", { id: "snap", title: "The grid the gauges snap to, in gauge pixels" }, ...snaps.map((value) => new Option(`snap ${value}`, String(value))));
    snapChoice.value = String(snap);
    const saveButton = element("button", { id: "save-layout", onclick: save });
    const undoButton = element("button", { id: "undo-move", textContent: "Undo move", title: "Puts back the gauge last moved (Ctrl-Z)", onclick: undo });
    notes = { overlap: element("span", { id: "overlap-note", className: "note warning", hidden: true }),
              saved: element("span", { id: "saved-note", className: "note", role: "status", hidden: true }),
              undo: undoButton };
    arrangeBox.addEventListener("change", () => { arranging = arrangeBox.checked; arrange(); });
    shortcut(["a"], "arrange the gauges by dragging", () => arrangeBox.click());
    shortcut(["z"], "undo the last move", undo, { ctrl: true, shown: "Z" });
    snapChoice.addEventListener("change", () => { snap = Number(snapChoice.value); arrange(); });
    const describeSave = () => {
        saveButton.textContent = state.layout.file ? "Save layout" : "Download layout";
        saveButton.title = state.layout.file ? `Writes the places and the zoom to ${state.layout.file}` : "No --layout given: downloads panel.json";
    };
    describeSave();
    listen("layout", () => {
        if (saving) saved(`saved ${state.layout.file}`);
        moved = [];
        undone.length = 0;
        describeSave();
        arrange();
    });
    return [element("label", { title: "Drag gauges into place (a)" }, arrangeBox, " arrange (a)"), snapChoice, undoButton, saveButton,
            notes.saved, notes.overlap];
}

// The gauge dragged comes to the front, the others keeping their order.
function toFront(index) {
    const top = Math.max(0, ...ranks);
    if (ranks[index] === top && ranks.filter((rank) => rank === top).length === 1) return;
    ranks[index] = top + 1;
    places.forEach(({ wrapper }, other) => wrapper?.style.setProperty("--rank", String(ranks[other] ?? 0)));
}

// The gauge's place on the board, holding its canvas and what lies over it; dragged with Arrange on.
export function placeElement(index, canvas, placeholder, caption) {
    const wrapper = element("div", { className: "place" }, caption, canvas, placeholder);
    wrapper.dataset.gauge = index;
    ranks[index] ??= index;
    wrapper.style.setProperty("--rank", String(ranks[index]));
    let start = null;
    wrapper.addEventListener("pointerdown", (event) => {
        if (!arranging) return;
        start = { pointerX: event.clientX, pointerY: event.clientY, ...placeOf(index), kept: false };
        toFront(index);
        wrapper.setPointerCapture(event.pointerId);
        event.preventDefault();
    });
    wrapper.addEventListener("pointermove", (event) => {
        if (!start) return;
        const zoom = page.zoom();
        const snapped = (from, moved) => Math.round((from + moved / zoom) / snap) * snap;
        const place = { x: snapped(start.x, event.clientX - start.pointerX), y: snapped(start.y, event.clientY - start.pointerY) };
        const here = placeOf(index);
        if (place.x === here.x && place.y === here.y) return;
        // The whole drag is one move to undo.
        if (!start.kept) keepForUndo();
        start.kept = true;
        move(index, place);
    });
    const end = () => { start = null; };
    wrapper.addEventListener("pointerup", end);
    wrapper.addEventListener("pointercancel", end);
    places[index] = { wrapper };
    return wrapper;
}

// The gauge's x and y, typed in gauge pixels; made after its placeElement.
export function placeFields(index) {
    const field = (name) => {
        const input = element("input", { type: "number", className: `place-${name}`, min: 0, max: state.limits.place, step: 1,
                                         title: `The gauge's ${name} on the board, in gauge pixels` });
        input.addEventListener("change", () => {
            const place = { ...placeOf(index), [name]: Number(input.value) };
            if (!Number.isFinite(place[name])) return;
            keepForUndo();
            move(index, place);
        });
        return input;
    };
    const x = field("x"), y = field("y");
    Object.assign(places[index], { x, y });
    return element("span", { className: "place-fields" }, "x ", x, " y ", y);
}

// Every gauge at its place at the page's zoom, its caption beside it, the board around them.
export function arrange() {
    if (!board || !state.limits) return;
    const zoom = page.zoom();
    reflow(zoom, page.room().width);
    const captions = captionBars(zoom);
    state.gauges.forEach((_, index) => {
        const { wrapper, x, y } = places[index] ?? {};
        if (!wrapper) return;
        const place = placeOf(index), size = gaugeSize(index), caption = captions[index];
        wrapper.dataset.caption = caption.side;
        Object.assign(wrapper.style, { left: `${place.x * zoom}px`, top: `${place.y * zoom}px`,
                                       width: `${size.width * zoom}px`, height: `${size.height * zoom}px` });
        const bar = wrapper.querySelector(".caption");
        bar.style.width = `${caption.width}px`;
        bar.style.top = `${caption.side === "above" ? -caption.offset - captionHeight : size.height * zoom + caption.offset}px`;
        bar.querySelector(".name").textContent = captionName(index, caption.form);
        bar.dataset.form = caption.form;
        if (document.activeElement !== x) x.value = place.x;
        if (document.activeElement !== y) y.value = place.y;
    });
    const { width, height, margin } = boardSize(zoom, captions);
    board.style.width = `${width}px`;
    board.style.height = `${height}px`;
    board.style.marginTop = `${margin}px`;
    board.classList.toggle("arranging", arranging);
    board.style.backgroundSize = `${snap * zoom}px ${snap * zoom}px`;
    const pairs = overlaps();
    const overlapping = new Set(pairs.flat());
    places.forEach(({ wrapper }, index) => wrapper?.classList.toggle("overlapping", overlapping.has(index)));
    notes.overlap.hidden = !pairs.length;
    notes.overlap.textContent = `overlapping: ${pairs.map(([a, b]) => `${a} and ${b}`).join(", ")}`;
    notes.undo.disabled = !undone.length || state.stopped;
    window.dispatchEvent(new Event("places"));      // the panel's command names them
}
