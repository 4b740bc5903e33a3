// The panel: each gauge on a canvas of its own at an integer zoom, crisp,
// at its place on the board (layout.js), a caption bar at each gauge naming
// it and its status, and the selected gauge's details (its error, buttons,
// place and command) in the side pane. The zoom fits the board into the
// panel's room until a zoom is chosen.
import { element } from "./dom.js";
import { hasFailed, Request } from "./protocol.js";
import { gaugeLabel, listen, persist, persisted, state } from "./state.js";
import { areaAt, describeArea, drawAreas, flagsControl, hideTooltip, showTooltip } from "./areas.js";
import { commandView, panelCommand, pictureName, renderCommand } from "./commands.js";
import { arrange, captionHeight, fitZoom, gaugeSize, isArranging, placeElement, placeFields, placeOf, startLayout } from "./layout.js";
import { panelPicture } from "./panel_picture.js";
import { shortcut } from "./shortcuts.js";

let zoom = 1;
let fitting = true;             // the zoom follows the room until one is chosen
let overlay = false;
let selected = 0;
const hovered = new Map();      // gauge -> area under the mouse
const viewHooks = [];           // called with each gauge's view as it is made
const drawHooks = [];           // called after each gauge's picture is drawn

// `hook({ index, caption, details, canvas, place })` for every gauge view
// made, now and at each rebuild: other parts add their own controls there.
export function onGaugeView(hook) {
    viewHooks.push(hook);
}

// `hook(index, context, scale)` after a gauge's picture is drawn on its
// canvas, `scale` canvas pixels to a gauge pixel, for overlays.
export function onGaugeDraw(hook) {
    drawHooks.push(hook);
}

export const currentZoom = () => zoom;

// Each gauge's newest frame at 1x on a canvas of its own, the one canvas
// reused from frame to frame; a frame is drawn again on every hover and
// overlay change until the next one comes.
const pictures = [];            // index -> { frame, canvas, context }

function frameCanvas(index) {
    const frame = state.frames[index];
    if (!frame) return null;
    if (!pictures[index]) {
        const canvas = element("canvas");
        pictures[index] = { frame: null, canvas, context: canvas.getContext("2d") };
    }
    const picture = pictures[index];
    if (picture.frame !== frame) {
        if (picture.canvas.width !== frame.width || picture.canvas.height !== frame.height)
            Object.assign(picture.canvas, { width: frame.width, height: frame.height });
        picture.context.putImageData(new ImageData(frame.pixels, frame.width, frame.height), 0, 0);
        picture.frame = frame;
    }
    return picture.canvas;
}

// The picture the board shows for the gauge: none once it has failed.
function shownPicture(index) {
    return hasFailed(state.gauges[index]) ? null : frameCanvas(index);
}

function download(canvas, name) {
    element("a", { href: canvas.toDataURL("image/png"), download: name }).click();
}

export function startPanel(root, detailsRoot, send) {
    const clickFlags = flagsControl();
    const zoomLabel = element("span", { id: "zoom-label", title: "The zoom: gauge pixels to page pixels" });
    const fitButton = element("button", { textContent: "Fit", id: "zoom-fit", title: "The largest zoom that shows the whole panel (0)" });
    const overlayBox = element("input", { type: "checkbox", id: "overlay", title: "Outline and number every mouse area (m)" });
    const toolbar = element("div", { className: "toolbar" },
        element("button", { textContent: "−", id: "zoom-out", title: "Zoom out (-)", onclick: () => chooseZoom(zoom - 1) }),
        zoomLabel,
        element("button", { textContent: "+", id: "zoom-in", title: "Zoom in (+)", onclick: () => chooseZoom(zoom + 1) }),
        fitButton,
        element("label", { title: overlayBox.title }, overlayBox, " mouse areas (m)"),
        clickFlags.view,
        element("button", { textContent: "Panel PNG", id: "panel-png", title: "The panel as render --layout draws it, at 1x",
                            onclick: () => download(panelPicture(shownPicture), "panel.png") }));
    const board = element("div", { className: "board" });
    board.style.setProperty("--caption-height", `${captionHeight}px`);
    const boardView = element("div", { className: "board-view" }, board);
    const details = element("div", { className: "gauge-details" });
    // The room the board has: the view's, less the scroll bars it shows now.
    const room = () => ({ width: boardView.clientWidth, height: boardView.clientHeight });
    toolbar.append(...startLayout(board, { send, zoom: () => zoom, room }));
    root.append(toolbar, boardView);
    const panelCommandView = commandView("panel-command");
    detailsRoot.append(element("h2", { textContent: "Gauge" }), details,
                       element("details", { className: "panel-command-view" },
                               element("summary", { textContent: "Command for the whole panel" }), panelCommandView.view));

    function setZoom(value) {
        if (!state.limits) return;     // before the hello: nothing to zoom yet
        const { low, high } = state.limits.zoom;
        const before = zoom;
        zoom = Math.min(high, Math.max(low, value));
        zoomLabel.textContent = `${zoom}x`;
        fitButton.setAttribute("aria-pressed", String(fitting));
        views.forEach((_, index) => draw(index));
        arrange();
        if (fitting) boardView.scrollTo(0, 0);
        else if (zoom !== before) keepInView(selected);
    }
    // The selected gauge's place scrolled into the board's view, centred
    // where it is larger than the view or out of it.
    function keepInView(index) {
        const place = board.querySelector(`.place[data-gauge="${index}"]`);
        if (!place) return;
        const view = boardView.getBoundingClientRect(), box = place.getBoundingClientRect();
        const shift = (start, end, viewStart, viewEnd) =>
            start >= viewStart && end <= viewEnd ? 0 : (start + end) / 2 - (viewStart + viewEnd) / 2;
        boardView.scrollBy(shift(box.left, box.right, view.left, view.left + boardView.clientWidth),
                           shift(box.top - captionHeight, box.bottom, view.top, view.top + boardView.clientHeight));
    }
    // A zoom chosen by hand holds across resizes and reloads.
    function chooseZoom(value) {
        fitting = false;
        persist("zoom", value);
        setZoom(value);
    }
    function fit() {
        fitting = true;
        persist("zoom", "fit");
        refit();
    }
    // The largest zoom at which the whole board fits its room, no larger than the layout's own zoom.
    const refit = () => {
        if (!state.limits) return;
        if (!fitting) return arrange();     // the board packs its gauges for the room it has
        const { low, high } = state.limits.zoom;
        setZoom(fitZoom(room().width, room().height, low, state.layout.zoom ?? high));
    };
    new ResizeObserver(refit).observe(boardView);
    fitButton.addEventListener("click", fit);

    const setOverlay = (on) => {
        overlay = on;
        overlayBox.checked = on;
        persist("overlay", on);
        views.forEach((_, index) => draw(index));
    };
    overlayBox.addEventListener("change", () => setOverlay(overlayBox.checked));
    shortcut(["+", "="], "zoom in", () => chooseZoom(zoom + 1));
    shortcut(["-"], "zoom out", () => chooseZoom(zoom - 1));
    shortcut(["1", "2", "3", "4", "5", "6", "7", "8"], "zoom 1x to 8x", (event) => chooseZoom(Number(event.key)), { shown: "1-8" });
    shortcut(["0"], "fit the panel to its room", fit);
    shortcut(["m"], "show every mouse area", () => setOverlay(!overlay));

    const views = [];

    function select(index) {
        selected = index;
        views.forEach((view, other) => {
            view.details.hidden = other !== index;
            view.caption.setAttribute("aria-pressed", String(other === index));
        });
    }

    function build() {
        details.replaceChildren();
        board.replaceChildren();
        views.length = 0;
        state.gauges.forEach((gauge, index) => {
            const canvas = element("canvas", { className: "gauge" });
            canvas.dataset.gauge = index;
            const caption = element("button", { className: "caption", onclick: () => select(index) },
                                    element("span", { className: "name" }), element("span", { className: "status" }));
            caption.dataset.gauge = index;
            const title = element("div", { className: "title" });
            const error = element("div", { className: "error" });
            // Over a failed gauge's box: its module's name and its error, kept within the box.
            const placeError = element("div", { className: "place-error", hidden: true });
            const hint = element("div", { className: "hint" });
            const command = commandView("command");
            const restart = element("button", { textContent: "Restart", className: "restart",
                                                title: "A fresh start: the variables it read go back to their starting values",
                                                onclick: () => send(Request.restart(index)) });
            const reload = element("button", { textContent: "Reload", className: "reload",
                                               title: "onKill, then start again from the module's file, keeping the variables",
                                               onclick: () => send(Request.reload(index)) });
            const capture = element("button", {
                textContent: "PNG", className: "capture", title: "This gauge's picture at 1x",
                onclick: () => { const frame = shownPicture(index); if (frame) download(frame, pictureName(index)); },
            });
            const place = placeElement(index, canvas, placeError, caption);
            place.addEventListener("pointerdown", () => select(index));
            board.append(place);
            const view = element("figure", { className: "view" }, title, error, hint,
                                 element("div", { className: "buttons" }, restart, reload, capture, placeFields(index)), command.view);
            view.dataset.gauge = index;
            canvas.addEventListener("mousemove", (event) => hover(index, event));
            canvas.addEventListener("mouseleave", () => {
                hovered.delete(index);
                hideTooltip();
                draw(index);
                views[index].hint.textContent = "";
            });
            canvas.addEventListener("click", (event) => click(index, event));
            views[index] = { details: view, caption, canvas, title, error, placeError, hint, command };
            details.append(view);
            describe(index);
            for (const hook of viewHooks) hook({ index, caption, details: view, canvas, place });
        });
        select(Math.min(selected, state.gauges.length - 1));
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
        hint.textContent = `(${x}, ${y})`;
        // In inspect mode the inspector names what is under the pointer; a tooltip would hide it.
        if (area && document.body.dataset.inspecting !== "true") showTooltip(event, `${describeArea(area)} · at (${x}, ${y})`);
        else hideTooltip();
    }

    function click(index, event) {
        if (isArranging()) return;
        const { x, y } = gaugePoint(index, event);
        const flags = clickFlags.flags();
        if (flags !== undefined) send(Request.click(index, x, y, flags));
    }

    function describe(index) {
        const view = views[index];
        if (!view) return;
        const gauge = state.gauges[index];
        view.details.dataset.status = gauge.status;
        view.caption.dataset.status = gauge.status;
        const label = [gauge.name, gaugeLabel(index)].filter(Boolean).join(" · ");
        view.caption.querySelector(".name").textContent = gaugeLabel(index);
        view.caption.querySelector(".status").textContent = gauge.status;
        view.caption.title = `${label}: ${gauge.status}${gauge.error ? ` (${gauge.error})` : ""}. Select for its buttons and command.`;
        view.title.textContent = [label, gauge.status].join(" · ");
        view.title.title = gauge.module;
        view.error.textContent = gauge.error ?? "";
        const failed = hasFailed(gauge);
        view.placeError.hidden = !failed;
        view.placeError.replaceChildren(...(failed ? [element("strong", { textContent: gaugeLabel(index) }), " ",
                                                      gauge.status, gauge.error ? `: ${gauge.error}` : ""] : []));
        view.placeError.title = failed ? `${gaugeLabel(index)} ${gauge.status}${gauge.error ? `: ${gauge.error}` : ""}` : "";
        view.canvas.title = gauge.error ?? "";
        showCommands();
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
        // One context for the canvas's life; a resize resets its settings, set here each time.
        view.context ??= canvas.getContext("2d");
        const context = view.context;
        context.imageSmoothingEnabled = false;
        context.fillStyle = "#000";
        context.fillRect(0, 0, canvas.width, canvas.height);
        const picture = shownPicture(index);
        if (picture) context.drawImage(picture, 0, 0, canvas.width, canvas.height);
        drawAreas(context, index, { scale, ratio, overlay, hovered: hovered.get(index) });
        for (const hook of drawHooks) hook(index, context, scale);
    }

    listen("gauges", () => {
        const kept = persisted("zoom", "fit");
        fitting = !Number.isInteger(kept);
        if (!fitting) setZoom(kept);
        setOverlay(persisted("overlay", false));
        build();
        refit();
    });
    listen("gauge", (index) => {
        if (!views[index]) return build();
        describe(index);
        arrange();      // its size may have changed
        refit();
    });
    listen("frame", (index) => {
        const { width, height } = views[index]?.canvas ?? {};
        draw(index);
        // A first frame of another size than the header said moves the board's edges.
        if (views[index] && (views[index].canvas.width !== width || views[index].canvas.height !== height)) { arrange(); refit(); }
    });
    listen("layout", refit);
    function showCommands() {
        views.forEach((view, index) => view.command.show(renderCommand(index)));
        panelCommandView.show(panelCommand(state.gauges.map((_, index) => placeOf(index))));
    }
    listen("variables", showCommands);
    window.addEventListener("places", showCommands);
    listen("playback", showCommands);
    window.addEventListener("panes", refit);
}
