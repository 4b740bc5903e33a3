// The panel's layout: where each gauge lies on the board, in gauge pixels
// from the board's top-left corner. With Arrange on, gauges are dragged into
// place on a grid they snap to; their x and y can also be typed. Save writes
// the places and the zoom to the layout file serve was started with, or,
// without one, downloads the layout.
import { element } from "./dom.js";
import { Request } from "./protocol.js";
import { listen, state } from "./state.js";

const gap = 4;                  // gauge pixels between gauges the layout does not place
const largestPlace = 4096;
const snaps = [1, 5, 10, 20];

const moved = [];               // index -> { x, y } given on this page since the layout came
const places = [];              // index -> { wrapper, x, y }: the elements showing each place
let board = null;
let page = null;                // { send, zoom, setZoom } from the panel
let arranging = false;
let snap = 5;

const clampPlace = (value) => Math.min(largestPlace, Math.max(0, Math.round(value)));

// A gauge's size in gauge pixels: its frame's, its header's, or a stand-in box.
export function gaugeSize(index) {
    const frame = state.frames[index], gauge = state.gauges[index];
    return { width: frame?.width || gauge?.width || 32, height: frame?.height || gauge?.height || 32 };
}

// Where the gauge lies: moved here, placed by the layout, or right of the
// gauge before it, tops aligned.
export function placeOf(index) {
    const place = moved[index] ?? state.layout.places[index];
    if (place) return place;
    if (index === 0) return { x: 0, y: 0 };
    const before = placeOf(index - 1);
    return { x: before.x + gaugeSize(index - 1).width + gap, y: 0 };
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

// Moving one gauge fixes every place as shown, so the others stay put.
function move(index, place) {
    state.gauges.forEach((_, other) => { moved[other] = placeOf(other); });
    moved[index] = { x: clampPlace(place.x), y: clampPlace(place.y) };
    arrange();
}

function save() {
    const zoom = page.zoom();
    const shown = state.gauges.map((_, index) => placeOf(index));
    if (state.layout.file) {
        page.send(Request.save(zoom, shown));
        return;
    }
    const layout = { gauges: state.gauges.map((gauge, index) => ({ module: gauge.module, ...shown[index] })), zoom };
    const text = JSON.stringify(layout, null, 2) + "\n";
    element("a", { href: URL.createObjectURL(new Blob([text], { type: "application/json" })), download: "panel.json" }).click();
}

// The toolbar's part: Arrange, the grid's snap and Save.
export function startLayout(panelBoard, panel) {
    board = panelBoard;
    page = panel;
    const arrangeBox = element("input", { type: "checkbox", id: "arrange" });
    const snapChoice = element("select", { id: "snap" }, ...snaps.map((value) => new Option(`snap ${value}`, String(value))));
    snapChoice.value = String(snap);
    const saveButton = element("button", { id: "save-layout", onclick: save });
    arrangeBox.addEventListener("change", () => { arranging = arrangeBox.checked; arrange(); });
    snapChoice.addEventListener("change", () => { snap = Number(snapChoice.value); arrange(); });
    const describeSave = () => {
        saveButton.textContent = state.layout.file ? "Save layout" : "Download layout";
        saveButton.title = state.layout.file ? `Writes the places and the zoom to ${state.layout.file}` : "No --layout given: downloads panel.json";
    };
    describeSave();
    listen("layout", () => {
        moved.length = 0;
        describeSave();
        if (state.layout.zoom) page.setZoom(state.layout.zoom);
        else arrange();
    });
    return [element("label", { title: "Drag gauges into place (a)" }, arrangeBox, " arrange (a)"), snapChoice, saveButton];
}

// The gauge's place on the board, holding its canvas; dragged with Arrange on.
export function placeElement(index, canvas, error) {
    const wrapper = element("div", { className: "place" }, canvas, error);
    wrapper.dataset.gauge = index;
    let start = null;
    wrapper.addEventListener("pointerdown", (event) => {
        if (!arranging) return;
        start = { pointerX: event.clientX, pointerY: event.clientY, ...placeOf(index) };
        wrapper.setPointerCapture(event.pointerId);
        event.preventDefault();
    });
    wrapper.addEventListener("pointermove", (event) => {
        if (!start) return;
        const zoom = page.zoom();
        const snapped = (from, moved) => Math.round((from + moved / zoom) / snap) * snap;
        move(index, { x: snapped(start.x, event.clientX - start.pointerX), y: snapped(start.y, event.clientY - start.pointerY) });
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
        const input = element("input", { type: "number", className: `place-${name}`, min: 0, max: largestPlace, step: 1 });
        input.addEventListener("change", () => {
            const place = { ...placeOf(index), [name]: Number(input.value) };
            if (Number.isFinite(place[name])) move(index, place);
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
    state.gauges.forEach((_, index) => {
        const { wrapper, x, y } = places[index] ?? {};
        if (!wrapper) return;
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
}
