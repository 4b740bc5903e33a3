// What every plot draws with: a canvas kept to its size on screen, the
// theme's colours, a value with its unit, round ticks, and small multiples:
// one lane per series, each on its own labelled scale, over a labelled
// time axis, so that no line hides another. Points are [seconds, value].
import { element } from "./dom.js";
import { shownValue } from "./numbers.js";
import { state } from "./state.js";

// Readable on the dark and the light ground alike.
export const colours = ["#e5484d", "#3b9eff", "#e2a336", "#30a46c", "#a77ce8", "#d6409f", "#12a5a5", "#8b8d98"];
export const colourOf = (at) => colours[at % colours.length];
// A variable's colour, the same on every plot of the page: given as each is first drawn.
const tokenColours = new Map();
export function colourFor(token) {
    if (!tokenColours.has(token)) tokenColours.set(token, colourOf(tokenColours.size));
    return tokenColours.get(token);
}

export const laneHeight = 40;
export const timeAxisHeight = 30;
const valueAxisWidth = 70;
const font = "11px system-ui, sans-serif";

// Each chart's size on screen as the observer last saw it: read at every
// draw, the page's layout would be worked out again each time.
const sizes = new WeakMap();
const resized = new WeakMap();      // canvas -> called once its new size is known
const sizer = new ResizeObserver((entries) => {
    for (const { target, contentRect } of entries) {
        sizes.set(target, { width: contentRect.width, height: contentRect.height });
        resized.get(target)?.();
    }
});

export function chart(className, onResize = null) {
    const canvas = element("canvas", { className: `plot-canvas ${className}` });
    if (onResize) resized.set(canvas, onResize);
    sizer.observe(canvas);
    return canvas;
}


// Whether the chart is on screen, so worth drawing.
export const onScreen = (canvas) => (sizes.get(canvas)?.width ?? 0) > 0 && !document.hidden;

// The canvas's drawing size kept to its size on screen; its 2D context in
// CSS pixels, cleared to the theme's ground, and the theme's ink and grid.
export function fitted(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = sizes.get(canvas) ?? { width: 1, height: 1 };
    const pixelWidth = Math.max(1, Math.round(width * ratio)), pixelHeight = Math.max(1, Math.round(height * ratio));
    if (canvas.width !== pixelWidth) canvas.width = pixelWidth;
    if (canvas.height !== pixelHeight) canvas.height = pixelHeight;
    const context = canvas.getContext("2d");
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    const style = getComputedStyle(canvas);
    const theme = { ground: style.backgroundColor, ink: style.color, grid: style.borderTopColor };
    context.fillStyle = theme.ground;
    context.fillRect(0, 0, width, height);
    context.font = font;
    return { context, width, height, theme };
}

// The unit of a variable where gaugehost knows one, else "".
export const unitOf = (token) => state.known.get(token)?.unit ?? "";

// "304.8 m", "8189": a value in its variable's unit.
export function withUnit(token, value) {
    const unit = unitOf(token);
    return unit ? `${shownValue(value)} ${unit}` : shownValue(value);
}

// "73 height": a variable as a reading names it.
export function variableName(token) {
    const known = state.known.get(token);
    return `${token}${known ? ` ${known.name}` : ""}`;
}

// "73 height (m)": a variable as a lane or a legend names it.
export function seriesName(token) {
    const unit = unitOf(token);
    return `${variableName(token)}${unit ? ` (${unit})` : ""}`;
}

// The x of `seconds` in `box` across `span` [start, end] seconds, and back.
export const xOf = (box, span, seconds) => box.x + ((seconds - span[0]) / ((span[1] - span[0]) || 1)) * box.width;
export const secondsAt = (box, span, x) => span[0] + ((x - box.x) / box.width) * (span[1] - span[0]);

// "■ 73 height (m)" in a line's colour, for a legend.
export function legendItem(text, colour) {
    const item = element("span", { className: "legend-item", textContent: `■ ${text}` });
    item.style.color = colour;
    return item;
}

// Round ticks over low..high, about `count` of them: steps of 1, 2 or 5
// times a power of ten; a flat range is opened around its value.
export function ticks(low, high, count) {
    if (!(high > low)) {
        const spread = Math.max(1, Math.abs(low) * 0.1);
        [low, high] = [low - spread, high + spread];
    }
    const rough = (high - low) / Math.max(1, count);
    const power = 10 ** Math.floor(Math.log10(rough));
    const step = [1, 2, 5, 10].map((factor) => factor * power).find((candidate) => candidate >= rough);
    const first = Math.floor(low / step) * step, last = Math.ceil(high / step) * step;
    const marks = [];
    for (let at = 0, value = first; value <= last + step / 2 && at < 50; value = first + ++at * step)
        marks.push(Number(value.toPrecision(12)));
    return { low: first, high: last, marks };
}

// The lanes' boxes, each `height` tall, and the time axis's box below them, in a chart of `width`.
export function laneBoxes(width, count, height = laneHeight) {
    const lanes = Array.from({ length: count }, (_, at) =>
        ({ x: valueAxisWidth, y: at * height + 8, width: Math.max(1, width - valueAxisWidth - 8), height: height - 14 }));
    return { lanes, time: { x: valueAxisWidth, y: count * height, width: Math.max(1, width - valueAxisWidth - 8) } };
}

// The chart's CSS height for `count` lanes and the time axis.
export const chartHeight = (count, height = laneHeight) => Math.max(1, count) * height + timeAxisHeight;

// One lane: its lines ({ points, colour }) on one round scale of their
// own (from 0 with `fromZero`), the scale's ends and their grid lines, the
// lane's name (with the unit) in `nameColour`. `span` is [start, end]
// seconds across the box.
export function drawLane(context, theme, box, { lines, name, nameColour, span, fromZero = false }) {
    const values = lines.flatMap(({ points }) => points.map(([, value]) => value));
    const scale = values.length ? ticks(Math.min(fromZero ? 0 : Infinity, ...values), Math.max(...values), 2)
                                : { low: 0, high: 1, marks: [] };
    const y = (value) => box.y + box.height - ((value - scale.low) / (scale.high - scale.low)) * box.height;
    context.strokeStyle = theme.grid;
    context.lineWidth = 1;
    context.fillStyle = theme.ink;
    context.textAlign = "right";
    context.textBaseline = "middle";
    for (const mark of [scale.low, scale.high]) {
        const at = Math.round(y(mark)) + 0.5;
        context.beginPath();
        context.moveTo(box.x, at);
        context.lineTo(box.x + box.width, at);
        context.stroke();
        context.fillText(shownValue(mark), box.x - 4, at);
    }
    context.textAlign = "left";
    context.textBaseline = "top";
    const x = (seconds) => xOf(box, span, seconds);
    context.lineWidth = 1.5;
    for (const { points, colour } of lines) {
        context.strokeStyle = colour;
        context.beginPath();
        points.forEach(([seconds, value], at) => {
            if (at === 0) context.moveTo(x(seconds), y(value)); else context.lineTo(x(seconds), y(value));
        });
        context.stroke();
    }
    context.fillStyle = nameColour ?? theme.ink;
    context.fillText(name, box.x + 4, box.y + 1);
}

// The time axis under the lanes: round ticks across `span` seconds, each
// labelled by `label(seconds)`, and the axis's own name at its right end.
export function drawTimeAxis(context, theme, box, top, { span, label, title }) {
    const scale = ticks(span[0], span[1], Math.max(2, Math.floor(box.width / 70)));
    const x = (seconds) => xOf(box, span, seconds);
    context.strokeStyle = theme.grid;
    context.fillStyle = theme.ink;
    context.lineWidth = 1;
    context.textBaseline = "top";
    context.textAlign = "center";
    for (const mark of scale.marks) {
        if (mark < span[0] - 1e-9 || mark > span[1] + 1e-9) continue;
        const at = Math.round(x(mark)) + 0.5;
        context.beginPath();
        context.moveTo(at, top);
        context.lineTo(at, box.y + 4);
        context.stroke();
        // The ends' labels kept inside the chart.
        const text = label(mark), half = context.measureText(text).width / 2;
        context.fillText(text, Math.min(box.x + box.width + 8 - half, Math.max(half, at)), box.y + 5);
    }
    context.textAlign = "right";
    context.fillText(title, box.x + box.width, box.y + 17);
    context.textAlign = "left";
}

// A vertical line at `x` across the lanes, for a cursor or a playhead.
export function drawMarker(context, colour, x, top, bottom, width = 1) {
    context.fillStyle = colour;
    context.fillRect(Math.round(x - width / 2), top, width, bottom - top);
}

// Saves `blob` as `name` through the browser.
export function saveFile(blob, name) {
    const url = URL.createObjectURL(blob);
    element("a", { href: url, download: name }).click();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// PNG and CSV buttons for a chart: the canvas as it shows, and `rows()`
// (the header first) as comma-separated text, each file named `name`.
export function exportButtons(name, canvas, rows) {
    const png = element("button", {
        textContent: "PNG", className: "export-png", title: `Save this plot as ${name}.png`,
        onclick: () => canvas.toBlob((blob) => blob && saveFile(blob, `${name}.png`), "image/png"),
    });
    const csv = element("button", {
        textContent: "CSV", className: "export-csv", title: `Save the plotted values as ${name}.csv`,
        onclick: () => saveFile(new Blob([rows().map((row) => row.map(csvCell).join(",")).join("\n") + "\n"],
                                         { type: "text/csv" }), `${name}.csv`),
    });
    return element("span", { className: "plot-export" }, png, csv);
}

// A cell as CSV holds it: a number as it is, text quoted when it must be.
function csvCell(cell) {
    const text = String(cell);
    return typeof cell === "number" || !/[",\n]/.test(text) ? text : `"${text.replaceAll('"', '""')}"`;
}
