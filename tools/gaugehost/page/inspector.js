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

// Magenta: no gauge's art uses it.
const highlight = "#f0f";
const gaugeCanvas = (index) => document.querySelector(`canvas.gauge[data-gauge="${index}"]`);

// Which element drew each pixel, from the report's runs; -1 where none did.
const ownerMaps = new WeakMap();
function ownersOf(report) {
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

export function startInspector(root, send) {
    const toggle = element("input", { type: "checkbox", id: "inspect-mode" });
    const heading = element("div", { className: "inspect-heading" });
    const record = element("div", { className: "inspect-record" });
    const tree = element("ol", { className: "inspect-tree" });
    // The tree above the record, so that a record of another height never
    // moves the entry under the pointer.
    root.append(element("h2", { textContent: "Elements" }),
                element("label", { title: "Point at a pixel of a gauge to see the element that drew it" },
                        toggle, " inspect (i)"),
                tree, heading, record);
    const overlay = element("canvas", { className: "inspect-overlay" });
    document.body.append(overlay);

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
        inspecting = on;
        toggle.checked = on;
        document.body.dataset.inspecting = on;
        if (!on) inspect(null);
        show();
    }
    toggle.addEventListener("change", () => setMode(toggle.checked));
    document.addEventListener("keydown", (event) => {
        if (event.target instanceof HTMLInputElement || event.target instanceof HTMLTextAreaElement) return;
        if (event.key === "i" && !event.ctrlKey && !event.metaKey && !event.altKey) setMode(!inspecting);
        else if (event.key === "Escape" && held) { held = false; show(); }
    });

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
    window.addEventListener("scroll", () => drawOverlay(), true);
    window.addEventListener("resize", () => drawOverlay());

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

    // The element shown: the one hovered in the tree, else the one under the pointer.
    function shownElement(latest) {
        if (treeHovered !== null) return treeHovered;
        if (!pointer || pointer.x < 0 || pointer.y < 0 || pointer.x >= latest.width || pointer.y >= latest.height) return null;
        const owner = ownersOf(latest)[pointer.y * latest.width + pointer.x];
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
            heading.textContent = `${gaugeLabel(gauge)}: waiting for its elements…`;
            record.replaceChildren();
            showTree([], null);
            delete root.dataset.element;
        } else {
            const index = shownElement(latest);
            const shown = index === null ? null : latest.elements[index];
            const where = pointer ? `${held ? "held " : ""}pixel (${pointer.x}, ${pointer.y})` : "";
            heading.textContent = `${gaugeLabel(gauge)}${where ? " · " + where : ""}: ` +
                (shown ? shown.name : pointer ? "no element covers it (transparent)" : "point at a pixel");
            record.replaceChildren(...(shown ? recordView(shown, state.known) : []));
            showTree(latest.elements, index);
            if (shown) root.dataset.element = shown.name; else delete root.dataset.element;
        }
        drawOverlay();
    }

    function drawOverlay() {
        const latest = report();
        const index = latest ? shownElement(latest) : null;
        const canvas = index === null ? null : gaugeCanvas(gauge);
        const shown = index === null ? null : latest.elements[index];
        overlay.hidden = !shown || !canvas;
        if (overlay.hidden) return;
        const box = canvas.getBoundingClientRect();
        const ratio = window.devicePixelRatio || 1;
        Object.assign(overlay.style, { left: `${box.left}px`, top: `${box.top}px`,
                                       width: `${box.width}px`, height: `${box.height}px` });
        overlay.width = Math.round(box.width * ratio);
        overlay.height = Math.round(box.height * ratio);
        const scale = overlay.width / latest.width;
        const context = overlay.getContext("2d");
        context.clearRect(0, 0, overlay.width, overlay.height);
        // The pixels it covers, tinted; then its box as drawn this frame.
        context.fillStyle = highlight;
        context.globalAlpha = 0.35;
        const owners = ownersOf(latest);
        for (let y = 0; y < latest.height; ++y)
            for (let x = 0; x < latest.width; ++x)
                if (owners[y * latest.width + x] === index) context.fillRect(x * scale, y * scale, scale, scale);
        context.globalAlpha = 1;
        context.strokeStyle = highlight;
        context.lineWidth = Math.max(1, Math.round(ratio));
        const [left, top, width, height] = shown.box;
        context.strokeRect(left * scale + 0.5, top * scale + 0.5, width * scale - 1, height * scale - 1);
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
