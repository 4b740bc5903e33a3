// The panel's layout: where each gauge lies on the board, in gauge pixels
// from the board's top-left corner. With Arrange on, gauges are dragged into
// place on a grid they snap to, the one dragged on top; their x and y can
// also be typed, each move can be undone, and gauges that overlap are said
// so. Save writes the places and the zoom to the layout file serve was
// started with, or, without one, downloads the layout.
import { element } from "./dom.js";
import { Request } from "./protocol.js";
import { listen, state } from "./state.js";
import { shortcut } from "./shortcuts.js";

const snaps = [1, 5, 10, 20];
// The box a gauge without a picture is given, as render --layout draws it.
export const missingGaugeSize = 40;
const undoKept = 100;
// A caption bar's height, in page pixels, above or below its gauge.
export const captionHeight = 18;

let moved = [];                 // index -> { x, y } given on this page since the layout came
const undone = [];              // the moved places before each move, newest last
const places = [];              // index -> { wrapper, x, y }: the elements showing each place
let board = null;
let page = null;                // { send, zoom } from the panel
let arranging = false;
let snap = 5;
let saving = false;
let topmost = 0;                // the z-index of the gauge last dragged
let notes = null;               // { overlap, saved, undo } elements of the toolbar

const clampPlace = (value) => Math.min(state.limits.place, Math.max(0, Math.round(value)));

// A gauge's size in gauge pixels: its frame's, its header's, or the box drawn in its place.
export function gaugeSize(index) {
    const frame = state.frames[index], gauge = state.gauges[index];
    return { width: frame?.width || gauge?.width || missingGaugeSize, height: frame?.height || gauge?.height || missingGaugeSize };
}

// Where the gauge lies: moved here, placed by the layout, or right of the
// gauge before it, tops aligned.
export function placeOf(index) {
    const place = moved[index] ?? state.layout.places[index];
    if (place) return place;
    if (index === 0) return { x: 0, y: 0 };
    const before = placeOf(index - 1);
    return { x: before.x + gaugeSize(index - 1).width + state.limits.gap, y: 0 };
}

// The board's size in gauge pixels: every gauge's box at its place.
export function boardSize() {
    const edges = state.gauges.map((_, index) => {
        const place = placeOf(index), size = gaugeSize(index);
        return { right: place.x + size.width, bottom: place.y + size.height };
    });
    return { width: Math.max(0, ...edges.map(({ right }) => right)), height: Math.max(0, ...edges.map(({ bottom }) => bottom)) };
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

// Where each gauge's caption bar goes: above it, or below it where the strip
// above would cover another gauge and the one below would not.
function captionSides(zoom) {
    const all = boxes(), strip = captionHeight / zoom;
    const covers = (area, self) => all.some((box, other) => other !== self && intersect(area, box));
    return all.map((box, index) => {
        const above = { x: box.x, y: box.y - strip, width: box.width, height: strip };
        const below = { ...above, y: box.y + box.height };
        return covers(above, index) && !covers(below, index) ? "below" : "above";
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
    const arrangeBox = element("input", { type: "checkbox", id: "arrange" });
    const snapChoice = element("select", { id: "snap" }, ...snaps.map((value) => new Option(`snap ${value}`, String(value))));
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

// The gauge's place on the board, holding its canvas; dragged with Arrange on.
export function placeElement(index, canvas, error, caption) {
    const wrapper = element("div", { className: "place" }, caption, canvas, error);
    wrapper.dataset.gauge = index;
    let start = null;
    wrapper.addEventListener("pointerdown", (event) => {
        if (!arranging) return;
        start = { pointerX: event.clientX, pointerY: event.clientY, ...placeOf(index), kept: false };
        wrapper.style.zIndex = String(++topmost);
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
        const input = element("input", { type: "number", className: `place-${name}`, min: 0, max: state.limits.place, step: 1 });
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

// Every gauge at its place at the page's zoom, the board around them.
export function arrange() {
    if (!board) return;
    const zoom = page.zoom();
    const sides = captionSides(zoom);
    state.gauges.forEach((_, index) => {
        const { wrapper, x, y } = places[index] ?? {};
        if (!wrapper) return;
        wrapper.dataset.caption = sides[index];
        const place = placeOf(index);
        wrapper.style.left = `${place.x * zoom}px`;
        wrapper.style.top = `${place.y * zoom}px`;
        if (document.activeElement !== x) x.value = place.x;
        if (document.activeElement !== y) y.value = place.y;
    });
    const { width, height } = boardSize();
    board.style.width = `${width * zoom}px`;
    board.style.height = `${height * zoom}px`;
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
