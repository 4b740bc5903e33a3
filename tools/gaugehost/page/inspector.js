// The element inspector. In inspect mode the gauge under the pointer is the
// one inspected (its child reports its elements while it is), the element
// that drew the pixel under the pointer is outlined on the gauge, over the
// pixels it covers, and its record is shown; the gauge's element tree, as
// `gaugehost inspect` lists it, outlines each element's box on hover. A click
// on a gauge in inspect mode holds that gauge and pixel (until Escape or the
// next click), so that the pointer can cross other gauges on its way to the
// tree; it does not reach the gauge.
import { element } from "./dom.js";
import { Request } from "./protocol.js";
import { gaugeLabel, listen, state } from "./state.js";
import { recordView, treeView } from "./element_record.js";
import { addTab, toggleBelow } from "./panes.js";
import { onGaugeDraw, onGaugeView } from "./panel.js";
import { shortcut } from "./shortcuts.js";

// Magenta: no gauge's art uses it.
const highlight = "#f0f";

// Which element drew each pixel, from the report's runs; -1 where none did.
// Null when the picture had too many runs to send.
const ownerMaps = new WeakMap();
function ownersOf(report) {
    if (!report.owners) return null;
    if (!ownerMaps.has(report)) {
        const { width, height, owners } = report;
        const map = new Int16Array(width * height).fill(-1);
        for (let i = 0, at = 0; i + 1 < owners.length && at < map.length; i += 2) {
            const count = Math.min(Math.max(0, owners[i + 1]), map.length - at);
            if (owners[i] >= 0) map.fill(owners[i], at, at + count);
            at += count;
        }
        ownerMaps.set(report, map);
    }
    return ownerMaps.get(report);
}

// The inspector's tab in the pane below; `send` takes requests to the engine.
export function startInspector(send) {
    const root = element("section", { id: "inspector", ariaLabel: "Element inspector" });
    const toggle = element("input", { type: "checkbox", id: "inspect-mode", title: "Point at a pixel of a gauge to see the element that drew it (i)" });
    const heading = element("div", { className: "inspect-heading" });
    const record = element("div", { className: "inspect-record" });
    const tree = element("ol", { className: "inspect-tree" });
    // The tree beside the record, so that a record of another height never
    // moves the entry under the pointer.
    root.append(element("div", { className: "inspect-side" },
                        element("label", { title: "Point at a pixel of a gauge to see the element that drew it" },
                                toggle, " inspect (i)"),
                        tree),
                element("div", { className: "inspect-main" }, heading, record));
    const bringForward = addTab("Elements", root, "The element that drew a pixel, and the gauge's element tree (i to inspect)");

    // Each gauge's highlight, a canvas over its own, filling its place on the board.
    const overlays = new Map();
    onGaugeView(({ index, canvas, place }) => {
        const overlay = element("canvas", { className: "inspect-overlay", hidden: true });
        overlay.dataset.over = index;     // not data-gauge, by which the gauges' own canvases are found
        place.append(overlay);
        overlays.set(index, { overlay, canvas });
    });
    // A gauge drawn again may have a new zoom: its highlight follows.
    onGaugeDraw((index) => { if (index === gauge) drawOverlay(); });

    let inspecting = false;
    let gauge = null;           // the gauge inspected
    let pointer = null;         // the gauge pixel under the pointer, { x, y }
    let held = false;           // a click holds the gauge and pixel
    let treeHovered = null;     // the element whose tree entry is under the pointer

    function inspect(index) {
        if (gauge === index) return;
        if (gauge !== null) send(Request.inspect(gauge, false));
        gauge = index;
        if (gauge !== null) send(Request.inspect(gauge, true));
        pointer = treeHovered = null;
        held = false;
        show();
    }

    function setMode(on) {
        if (on && (state.stopped || !state.connected)) return;     // no engine to report the elements
        inspecting = on;
        toggle.checked = on;
        document.body.dataset.inspecting = on;
        if (on) {
            if (document.getElementById("below").hidden) toggleBelow();
            bringForward();
        } else {
            inspect(null);
        }
        show();
    }
    toggle.addEventListener("change", () => setMode(toggle.checked));
    shortcut(["i"], "inspect: name the element that drew the pixel under the pointer", () => setMode(!inspecting));
    shortcut(["Escape"], "let go of the gauge pixel a click in inspect mode holds", () => {
        if (held) { held = false; show(); }
    }, { shown: "Esc" });

    const canvasOf = (event) => (event.target instanceof Element ? event.target.closest("canvas.gauge[data-gauge]") : null);
    // The gauge pixel under the pointer, inspecting its gauge.
    function pointAt(event, canvas) {
        const index = Number(canvas.dataset.gauge);
        inspect(index);
        const gaugeRecord = state.gauges[index];
        const box = canvas.getBoundingClientRect();
        if (!gaugeRecord?.width || !gaugeRecord?.height || !box.width || !box.height) return;
        const x = Math.floor((event.clientX - box.left) * gaugeRecord.width / box.width);
        const y = Math.floor((event.clientY - box.top) * gaugeRecord.height / box.height);
        if (pointer?.x === x && pointer?.y === y) return;
        pointer = { x, y };
        show();
    }
    document.addEventListener("mousemove", (event) => {
        const canvas = canvasOf(event);
        if (inspecting && canvas && !held) pointAt(event, canvas);
    });
    document.addEventListener("mouseout", (event) => {
        if (!canvasOf(event) || !pointer || held) return;
        pointer = null;
        show();
    });
    document.addEventListener("click", (event) => {
        const canvas = canvasOf(event);
        if (!inspecting || !canvas) return;
        event.stopPropagation();
        held = false;
        pointAt(event, canvas);
        held = true;
        show();
    }, true);

    tree.addEventListener("mouseover", (event) => {
        const entry = event.target.closest?.("li[data-index]");
        treeHovered = entry ? Number(entry.dataset.index) : null;
        show();
    });
    tree.addEventListener("mouseleave", () => { treeHovered = null; show(); });

    // The report for the gauge inspected, when it has come and fits the gauge's frame.
    function report() {
        const latest = gauge === null ? null : state.elements[gauge];
        return latest && latest.width > 0 && latest.height > 0 ? latest : null;
    }

    // The element shown: the one hovered in the tree, else the one under the
    // pointer (without a pixel map, the last drawn whose box holds the pixel).
    function shownElement(latest) {
        if (treeHovered !== null) return treeHovered;
        if (!pointer || pointer.x < 0 || pointer.y < 0 || pointer.x >= latest.width || pointer.y >= latest.height) return null;
        const owners = ownersOf(latest);
        if (!owners)
            return latest.elements.findLast(({ box: [left, top, width, height] }) => pointer.x >= left &&
                pointer.y >= top && pointer.x < left + width && pointer.y < top + height)?.index ?? null;
        const owner = owners[pointer.y * latest.width + pointer.x];
        return owner >= 0 ? owner : null;
    }

    // Built again only when the elements are others, so that the entry
    // under the pointer stays the same node while the values change.
    let treeShown = "";
    function showTree(elements, chosen) {
        const listed = JSON.stringify(elements.map((item) => [item.name, item.at, item.depth]));
        if (listed !== treeShown) tree.replaceChildren(...treeView(elements));
        treeShown = listed;
        for (const entry of tree.children) entry.classList.toggle("chosen", Number(entry.dataset.index) === chosen);
    }

    function show() {
        const latest = report();
        if (!inspecting || gauge === null) {
            heading.textContent = inspecting ? "Point at a gauge." : "Turn on inspect (i), then point at a gauge.";
            record.replaceChildren();
            showTree([], null);
            delete root.dataset.element;
        } else if (!latest) {
            const status = state.gauges[gauge]?.status;
            heading.textContent = `${gaugeLabel(gauge)}: ` +
                (status === "running" ? "waiting for its elements…" : `${status}, drawing no elements`);
            record.replaceChildren();
            showTree([], null);
            delete root.dataset.element;
        } else {
            const index = shownElement(latest);
            const shown = index === null ? null : latest.elements[index];
            const where = pointer ? `${held ? "held " : ""}pixel (${pointer.x}, ${pointer.y})` +
                (latest.owners ? "" : " (by the boxes: the picture is too detailed for a pixel map)") : "";
            heading.textContent = `${gaugeLabel(gauge)}${where ? " · " + where : ""}: ` +
                (shown ? `${shown.name} at ${shown.at}` : pointer ? "no element covers it (transparent)" : "point at a pixel");
            record.replaceChildren(...(shown ? recordView(shown, state.known) : []));
            showTree(latest.elements, index);
            if (shown) root.dataset.element = shown.name; else delete root.dataset.element;
        }
        drawOverlay();
    }

    function drawOverlay() {
        for (const [index, { overlay }] of overlays) if (index !== gauge) overlay.hidden = true;
        const latest = report();
        const index = latest ? shownElement(latest) : null;
        const shown = index === null ? null : latest.elements[index];
        const { overlay, canvas } = overlays.get(gauge) ?? {};
        if (!overlay) return;
        overlay.hidden = !shown;
        if (!shown) return;
        // Over the gauge's canvas, filling its place (inspector.css), at the
        // canvas's own resolution, which the panel keeps at the zoom and the screen's pixel ratio.
        overlay.width = canvas.width;
        overlay.height = canvas.height;
        const scale = overlay.width / latest.width;
        const context = overlay.getContext("2d");
        context.clearRect(0, 0, overlay.width, overlay.height);
        // The pixels it covers, tinted; then its box as drawn this frame.
        context.fillStyle = highlight;
        context.globalAlpha = 0.5;
        const owners = ownersOf(latest);
        for (let y = 0; owners && y < latest.height; ++y)
            for (let x = 0; x < latest.width; ++x)
                if (owners[y * latest.width + x] === index) context.fillRect(x * scale, y * scale, scale, scale);
        context.globalAlpha = 1;
        context.strokeStyle = highlight;
        const line = 2 * Math.max(1, Math.round(window.devicePixelRatio || 1));
        context.lineWidth = line;
        const [left, top, width, height] = shown.box;
        context.strokeRect(left * scale + line / 2, top * scale + line / 2, width * scale - line, height * scale - line);
    }

    listen("elements", (index) => { if (index === gauge) show(); });
    listen("gauge", (index) => {
        // A gauge started again may be another module: its old report no longer holds.
        if (state.gauges[index]?.status !== "running") delete state.elements[index];
        if (index === gauge) show();
    });
    listen("gauges", () => { state.elements = []; gauge = null; show(); });
    listen("connection", () => { if (state.stopped) setMode(false); });
    setMode(false);
}
