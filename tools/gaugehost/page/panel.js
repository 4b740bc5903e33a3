// The panel: each gauge on a canvas of its own at an integer zoom, crisp,
// at its place on the board (layout.js), with its status, its mouse areas
// (overlay, hover hints, clicks) and its captures.
import { element } from "./dom.js";
import { hasFailed, Request } from "./protocol.js";
import { gaugeLabel, listen, state } from "./state.js";
import { flightArguments, needsSetting } from "./flight.js";
import { arrange, boardSize, gaugeSize, isArranging, placeElement, placeFields, placeOf, startLayout } from "./layout.js";

const zooms = { lowest: 1, highest: 8 };
let zoom = 4;
let overlay = false;
const hovered = new Map();      // gauge -> area under the mouse

function hex(value) {
    return "0x" + (value >>> 0).toString(16).toUpperCase();
}

function areaAt(gauge, x, y) {
    return (gauge.areas ?? []).find(({ box: [left, top, width, height] }) =>
        x >= left && y >= top && x < left + width && y < top + height);
}

// Each frame's picture at 1x, made once: a frame is drawn again on every
// hover and overlay change until the next one comes.
const pictures = new WeakMap();

// The gauge's newest frame at 1x, as a canvas of its own.
function frameCanvas(index) {
    const frame = state.frames[index];
    if (!frame) return null;
    if (!pictures.has(frame)) {
        const canvas = element("canvas", { width: frame.width, height: frame.height });
        canvas.getContext("2d").putImageData(new ImageData(frame.pixels, frame.width, frame.height), 0, 0);
        pictures.set(frame, canvas);
    }
    return pictures.get(frame);
}

// The picture the board shows for the gauge: none once it has failed.
function shownPicture(index) {
    return hasFailed(state.gauges[index]) ? null : frameCanvas(index);
}

// The PNG of the gauge's picture, named after its module.
function pictureName(index) {
    return gaugeLabel(index).replace(/\.gau$/i, "") + ".png";
}

function renderCommand(index) {
    const gauge = state.gauges[index];
    const settings = state.variables
        .filter((variable) => variable.readers[index] !== undefined && needsSetting(variable))
        .map((variable) => ` --set ${variable.token}=${variable.value}`)
        .join("");
    return `./gaugehost render ${gauge.module}${flightArguments()}${settings} -o ${pictureName(index)}`;
}

function download(canvas, name) {
    element("a", { href: canvas.toDataURL("image/png"), download: name }).click();
}

export function startPanel(root, send) {
    const flagsField = element("input", { id: "click-flags", placeholder: "area's own", size: 10,
                                          title: "Flags word passed to a handler: empty for the area's own" });
    const zoomLabel = element("span", { id: "zoom-label" });
    const overlayBox = element("input", { type: "checkbox", id: "overlay" });
    const setZoom = (value) => {
        zoom = Math.min(zooms.highest, Math.max(zooms.lowest, value));
        zoomLabel.textContent = `${zoom}x`;
        build();
    };
    const toolbar = element("div", { className: "toolbar" },
        element("button", { textContent: "−", title: "Zoom out (-)", onclick: () => setZoom(zoom - 1) }),
        zoomLabel,
        element("button", { textContent: "+", title: "Zoom in (+)", onclick: () => setZoom(zoom + 1) }),
        element("label", {}, overlayBox, " mouse areas (m)"),
        element("label", {}, "click flags ", flagsField),
        element("button", { textContent: "Panel PNG", id: "panel-png", onclick: () => download(panelCanvas(), "panel.png") }));
    const board = element("div", { className: "board" });
    const gauges = element("div", { className: "gauges" });
    toolbar.append(...startLayout(board, { send, zoom: () => zoom, setZoom }));
    root.append(toolbar, board, gauges);
    overlayBox.addEventListener("change", () => {
        overlay = overlayBox.checked;
        state.gauges.forEach((_, index) => draw(index));
    });
    document.addEventListener("keydown", (event) => {
        if (event.target instanceof HTMLInputElement) return;
        if (event.key === "+" || event.key === "=") setZoom(zoom + 1);
        else if (event.key === "-") setZoom(zoom - 1);
        else if (event.key >= "1" && event.key <= "8") setZoom(Number(event.key));
        else if (event.key === "m") overlayBox.click();
        else if (event.key === "a") document.getElementById("arrange").click();
    });

    const views = [];

    function build() {
        gauges.replaceChildren();
        board.replaceChildren();
        views.length = 0;
        state.gauges.forEach((gauge, index) => {
            const canvas = element("canvas", { className: "gauge" });
            canvas.dataset.gauge = index;
            const title = element("div", { className: "title" });
            const error = element("div", { className: "error" });
            const placeError = element("div", { className: "place-error" });
            const hint = element("div", { className: "hint" });
            const command = element("code", { className: "command" });
            const restart = element("button", { textContent: "Restart", className: "restart",
                                                title: "A fresh start: the variables it read go back to their starting values",
                                                onclick: () => send(Request.restart(index)) });
            const reload = element("button", { textContent: "Reload", className: "reload",
                                               title: "onKill, then start again from the module's file, keeping the variables",
                                               onclick: () => send(Request.reload(index)) });
            const capture = element("button", {
                textContent: "PNG", className: "capture",
                onclick: () => { const frame = shownPicture(index); if (frame) download(frame, pictureName(index)); },
            });
            board.append(placeElement(index, canvas, placeError));
            const view = element("figure", { className: "view" }, title, error, hint,
                                 element("div", { className: "buttons" }, restart, reload, capture, placeFields(index)), command);
            view.dataset.gauge = index;
            canvas.addEventListener("mousemove", (event) => hover(index, event));
            canvas.addEventListener("mouseleave", () => { hovered.delete(index); draw(index); views[index].hint.textContent = ""; });
            canvas.addEventListener("click", (event) => click(index, event));
            views[index] = { view, canvas, title, error, placeError, hint, command };
            gauges.append(view);
            describe(index);
        });
        arrange();
    }

    function gaugePoint(index, event) {
        return { x: Math.floor(event.offsetX / zoom), y: Math.floor(event.offsetY / zoom) };
    }

    function hover(index, event) {
        const { x, y } = gaugePoint(index, event);
        const area = areaAt(state.gauges[index], x, y);
        const { canvas, hint } = views[index];
        canvas.style.cursor = area ? "pointer" : "default";
        if (area !== hovered.get(index)) {
            if (area) hovered.set(index, area); else hovered.delete(index);
            draw(index);
        }
        hint.textContent = area
            ? `area ${area.index} · box ${area.box.join(", ")} · cursor ${area.cursor} · flags ${hex(area.flags)} · handler ${area.handler}`
            : `(${x}, ${y})`;
    }

    function click(index, event) {
        if (isArranging()) return;
        const { x, y } = gaugePoint(index, event);
        const text = flagsField.value.trim();
        const flags = text === "" ? null : Number(text);
        send(Request.click(index, x, y, Number.isFinite(flags) ? flags : null));
    }

    function describe(index) {
        const view = views[index];
        if (!view) return;
        const gauge = state.gauges[index];
        view.view.dataset.status = gauge.status;
        view.title.textContent = [gauge.name, gaugeLabel(index), gauge.status].filter(Boolean).join(" · ");
        view.title.title = gauge.module;
        view.error.textContent = gauge.error ?? "";
        view.placeError.textContent = hasFailed(gauge) ? gauge.error : "";
        view.canvas.title = gauge.error ?? "";
        view.command.textContent = renderCommand(index);
        draw(index);
    }

    function draw(index) {
        const view = views[index];
        const gauge = state.gauges[index];
        if (!view || !gauge) return;
        const { width, height } = gaugeSize(index);
        const ratio = window.devicePixelRatio || 1;
        const { canvas } = view;
        canvas.style.width = `${width * zoom}px`;
        canvas.style.height = `${height * zoom}px`;
        const scale = zoom * ratio;
        if (canvas.width !== Math.round(width * scale)) canvas.width = Math.round(width * scale);
        if (canvas.height !== Math.round(height * scale)) canvas.height = Math.round(height * scale);
        const context = canvas.getContext("2d");
        context.imageSmoothingEnabled = false;
        context.fillStyle = "#000";
        context.fillRect(0, 0, canvas.width, canvas.height);
        const picture = shownPicture(index);
        if (picture) context.drawImage(picture, 0, 0, canvas.width, canvas.height);
        context.lineWidth = Math.max(1, ratio);
        for (const area of gauge.areas ?? []) {
            const isHovered = area === hovered.get(index);
            if (!overlay && !isHovered) continue;
            const [left, top, boxWidth, boxHeight] = area.box;
            context.strokeStyle = isHovered ? "#0ff" : "#ff0";
            context.strokeRect(left * scale + 0.5, top * scale + 0.5, boxWidth * scale - 1, boxHeight * scale - 1);
            context.fillStyle = context.strokeStyle;
            context.font = `${10 * ratio}px monospace`;
            context.fillText(String(area.index), left * scale + 2 * ratio, top * scale + 10 * ratio);
        }
    }

    // The whole board at 1x, each gauge's picture at its place.
    function panelCanvas() {
        const canvas = element("canvas", boardSize());
        const context = canvas.getContext("2d");
        state.gauges.forEach((_, index) => {
            const picture = shownPicture(index), { x, y } = placeOf(index);
            if (picture) context.drawImage(picture, x, y);
        });
        return canvas;
    }

    setZoom(zoom);
    listen("gauges", build);
    listen("gauge", (index) => {
        if (!views[index]) return build();
        describe(index);
        arrange();      // its size may have changed
    });
    listen("frame", draw);
    const showCommands = () => views.forEach((_, index) => { views[index].command.textContent = renderCommand(index); });
    listen("variables", showCommands);
    listen("playback", showCommands);
}
