// Plots, drawn on canvases by hand: a live strip chart of the variables the
// user picks (the last 30 s, sampled at the frame rate, with a cursor that
// reads the values under it); the flight's curves along its timeline with
// the playhead, a click there moving it; and per gauge a small chart of its
// frame time and of its worst routine's time per call (of those it calls
// as it runs).
import { element } from "./dom.js";
import { flightTime } from "./flight.js";
import { shownValue } from "./numbers.js";
import { Request } from "./protocol.js";
import { gaugeLabel, listen, persist, persisted, state } from "./state.js";

const stripSeconds = 30;
// The strip chart is sampled at the frame rate but drawn at most this often:
// it scrolls a few pixels a draw, and each draw of its lines costs the page.
const stripDrawMs = 100;
const mostPlotted = 8;
const timingReportsKept = 120;          // a minute of reports, two a second
const colours = ["#f66", "#6cf", "#fc6", "#6f6", "#c9f", "#f9c", "#9ff", "#ccc"];

const plotted = [];                     // tokens, in the order picked
const listeners = [];

export const isPlotted = (token) => plotted.includes(token);

// Adds or removes a variable from the strip chart; beyond mostPlotted the first picked goes.
export function plot(token, shown) {
    const at = plotted.indexOf(token);
    if (shown && at < 0) {
        plotted.push(token);
        if (plotted.length > mostPlotted) plotted.shift();
    } else if (!shown && at >= 0) {
        plotted.splice(at, 1);
    }
    persist("plotted", plotted);
    listeners.forEach((listener) => listener());
}

// The variables plotted when this set of modules was last shown here.
function restorePlotted() {
    const kept = persisted("plotted", []);
    plotted.splice(0, plotted.length, ...(Array.isArray(kept) ? kept.filter(Number.isInteger).slice(0, mostPlotted) : []));
    listeners.forEach((listener) => listener());
}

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

function chart(className, onResize = null) {
    const canvas = element("canvas", { className });
    if (onResize) resized.set(canvas, onResize);
    sizer.observe(canvas);
    return canvas;
}

// Whether the chart is on screen, so worth drawing.
const onScreen = (canvas) => (sizes.get(canvas)?.width ?? 0) > 0 && !document.hidden;

// The canvas's drawing size kept to its size on screen; its 2D context.
function fitted(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = sizes.get(canvas) ?? { width: 1, height: 1 };
    const pixelWidth = Math.max(1, Math.round(width * ratio)), pixelHeight = Math.max(1, Math.round(height * ratio));
    if (canvas.width !== pixelWidth) canvas.width = pixelWidth;
    if (canvas.height !== pixelHeight) canvas.height = pixelHeight;
    const context = canvas.getContext("2d");
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { context, width, height };
}

// One line per series over the box, each scaled to its own low and high
// (or `range` for all); points are [x in 0..1, value].
function drawSeries(context, box, series, range) {
    for (const { points, colour } of series) {
        if (points.length === 0) continue;
        let [low, high] = range ?? [Infinity, -Infinity];
        if (!range) for (const [, value] of points) { low = Math.min(low, value); high = Math.max(high, value); }
        if (high === low) { high += 1; low -= 1; }
        context.strokeStyle = colour;
        context.lineWidth = 1.5;
        context.beginPath();
        points.forEach(([x, value], at) => {
            const px = box.x + x * box.width, py = box.y + box.height - ((value - low) / (high - low)) * box.height;
            if (at === 0) context.moveTo(px, py); else context.lineTo(px, py);
        });
        context.stroke();
    }
}

// "■ 73 height" in the colour of the `at`th line.
function legendItem(token, at) {
    const known = state.known.get(token);
    const item = element("span", { className: "legend-item", textContent: `■ ${token}${known ? ` ${known.name}` : ""}` });
    item.style.color = colours[at % colours.length];
    return item;
}

function frame(context, width, height) {
    context.fillStyle = "#111";
    context.fillRect(0, 0, width, height);
    context.strokeStyle = "#333";
    context.strokeRect(0.5, 0.5, width - 1, height - 1);
}

// The strip chart: every 1/rate s the picked variables' values are kept,
// 30 s of them; drawn once a sample while it is on screen.
function startStrip(root) {
    const canvas = chart("strip-chart");
    canvas.id = "strip-chart";
    const legend = element("div", { className: "plot-legend", id: "strip-legend" });
    const reading = element("div", { className: "plot-reading", id: "strip-reading" });
    const empty = element("p", { className: "plot-empty", textContent: "Tick “plot” on a variable to chart it here." });
    root.append(element("h3", { textContent: `Variables, last ${stripSeconds} s` }), empty, legend, canvas, reading);
    const samples = [];                 // { ms, values: Map token -> value }
    let cursor = null;                  // the pointer's x on the canvas, or null
    let timer = null;
    let drawn = 0;                      // when it was last drawn

    function sample() {
        const values = new Map();
        for (const token of plotted) {
            const variable = state.variables.find((candidate) => candidate.token === token);
            if (variable) values.set(token, variable.value);
        }
        const ms = performance.now();
        samples.push({ ms, values });
        while (samples.length && samples[0].ms < ms - stripSeconds * 1000) samples.shift();
        if (onScreen(canvas) && ms - drawn >= stripDrawMs) draw();
    }

    function draw() {
        drawn = performance.now();
        const { context, width, height } = fitted(canvas);
        frame(context, width, height);
        const now = performance.now(), start = now - stripSeconds * 1000;
        const box = { x: 0, y: 4, width, height: height - 8 };
        drawSeries(context, box, plotted.map((token, at) => ({
            colour: colours[at % colours.length],
            points: samples.filter(({ values }) => values.has(token))
                .map(({ ms, values }) => [(ms - start) / (stripSeconds * 1000), values.get(token)]),
        })));
        if (cursor !== null) {
            context.strokeStyle = "#fff";
            context.lineWidth = 1;
            context.beginPath();
            context.moveTo(cursor + 0.5, 0);
            context.lineTo(cursor + 0.5, height);
            context.stroke();
            read(start);
        }
    }

    // The values at the cursor's time: the sample nearest it.
    function read(start) {
        const ms = start + (cursor / (sizes.get(canvas)?.width || 1)) * stripSeconds * 1000;
        let nearest = null;
        for (const candidate of samples)
            if (!nearest || Math.abs(candidate.ms - ms) < Math.abs(nearest.ms - ms)) nearest = candidate;
        if (!nearest) return;
        const ago = ((performance.now() - nearest.ms) / 1000).toFixed(1);
        reading.textContent = `${ago} s ago: ` + plotted.filter((token) => nearest.values.has(token))
            .map((token) => `${token} = ${shownValue(nearest.values.get(token))}`).join(" · ");
    }

    canvas.addEventListener("mousemove", (event) => { cursor = event.offsetX; draw(); });
    canvas.addEventListener("mouseleave", () => { cursor = null; reading.textContent = ""; draw(); });

    function picked() {
        empty.hidden = plotted.length > 0;
        canvas.hidden = plotted.length === 0;
        legend.replaceChildren(...plotted.map(legendItem));
        clearInterval(timer);
        timer = plotted.length ? setInterval(sample, 1000 / (state.rate || 30)) : null;
    }
    listeners.push(picked);
    picked();
}

// The flight's curves: each played variable over the flight's span, scaled
// to its own range, drawn once into a picture of its own; the playhead over it.
function startFlightCurves(root, send) {
    let curves = null;
    let picture = null;
    const title = element("h3", { textContent: "Flight" });
    const canvas = chart("flight-chart", () => { picture = null; if (curves && onScreen(canvas)) paint(); });
    Object.assign(canvas, { id: "flight-chart", title: "Click to move the playhead" });
    const legend = element("div", { className: "plot-legend" });
    const view = element("div", { className: "flight-curves", hidden: true }, title, legend, canvas);
    root.append(view);

    function paint() {
        const { width, height } = fitted(canvas);
        if (!picture || picture.width !== canvas.width || picture.height !== canvas.height) {
            picture = element("canvas", { width: canvas.width, height: canvas.height });
            const context = picture.getContext("2d");
            const ratio = canvas.width / width;
            context.setTransform(ratio, 0, 0, ratio, 0, 0);
            frame(context, width, height);
            const { times } = curves;
            const span = times[times.length - 1] - times[0] || 1;
            drawSeries(context, { x: 0, y: 4, width, height: height - 8 },
                Object.entries(curves.tracks).map(([, values], at) => ({
                    colour: colours[at % colours.length],
                    points: values.map((value, index) => [(times[index] - times[0]) / span, value]),
                })));
        }
        const context = canvas.getContext("2d");
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.drawImage(picture, 0, 0);
        const { start, end, position } = state.playback;
        const x = ((position - start) / ((end - start) || 1)) * canvas.width;
        context.fillStyle = "#fff";
        context.fillRect(Math.round(x) - 1, 0, 2, canvas.height);
    }

    canvas.addEventListener("click", (event) => {
        const { start, end } = state.playback;
        send(Request.playback({ position: flightTime(start + (event.offsetX / (sizes.get(canvas)?.width || 1)) * (end - start)) }));
    });
    listen("curves", () => {
        const message = curves = state.curves;
        picture = null;
        view.hidden = false;
        legend.replaceChildren(...Object.keys(message.tracks).map((token, at) => legendItem(Number(token), at)));
        paint();
    });
    listen("playback", () => { if (curves && onScreen(canvas)) paint(); });
}

// Per gauge, from each timing report: the frame's time (every step's time
// since the last report over the frames drawn) and the time per call of the
// routine whose worst call is the longest.
function startGaugeTiming(root) {
    const charts = element("div", { className: "gauge-charts" });
    root.append(element("h3", { textContent: "Frame time per gauge, last minute" }), charts);
    const history = new Map();          // gauge -> { last, points: [{ frameUs, steps }] }
    const views = new Map();

    function view(index) {
        if (!views.has(index)) {
            const canvas = chart("gauge-chart");
            const caption = element("figcaption");
            const figure = element("figure", { className: "gauge-timing" }, caption, canvas);
            figure.dataset.gauge = index;
            charts.append(figure);
            views.set(index, { canvas, caption });
        }
        return views.get(index);
    }

    listen("timing", () => {
        for (const gauge of state.timing.gauges) {
            if (!gauge.timing) continue;
            const kept = history.get(gauge.index) ?? { last: null, points: [] };
            history.set(gauge.index, kept);
            const totals = Object.fromEntries(Object.entries(gauge.timing).map(([step, { calls, meanUs }]) => [step, { calls, us: calls * meanUs }]));
            if (kept.last && gauge.frames > kept.last.frames) {
                const steps = {};
                let frameUs = 0;
                for (const [step, { calls, us }] of Object.entries(totals)) {
                    const before = kept.last.totals[step] ?? { calls: 0, us: 0 };
                    frameUs += us - before.us;
                    if (calls > before.calls) steps[step] = (us - before.us) / (calls - before.calls);
                }
                kept.points.push({ frameUs: frameUs / (gauge.frames - kept.last.frames), steps });
                if (kept.points.length > timingReportsKept) kept.points.shift();
            }
            kept.last = { frames: gauge.frames, totals };
            // Among the routines called since the last report: the start's are over.
            const called = kept.points.at(-1)?.steps ?? {};
            const worst = Object.entries(gauge.timing).filter(([step]) => step !== "compose" && step in called)
                .sort(([, a], [, b]) => b.worstUs - a.worstUs)[0]?.[0];
            drawGauge(gauge.index, kept.points, worst);
        }
    });

    function drawGauge(index, points, worst) {
        const { canvas, caption } = view(index);
        const newest = points[points.length - 1];
        caption.textContent = `${gaugeLabel(index)}: frame ${newest ? shownValue(newest.frameUs) : "–"} µs` +
            (worst ? ` · ${worst} ${newest?.steps[worst] !== undefined ? shownValue(newest.steps[worst]) : "–"} µs a call` : "");
        if (!onScreen(canvas)) return;
        const { context, width, height } = fitted(canvas);
        frame(context, width, height);
        const x = (at) => points.length > 1 ? at / (timingReportsKept - 1) + (timingReportsKept - points.length) / (timingReportsKept - 1) : 1;
        const frameSeries = points.map((point, at) => [x(at), point.frameUs]);
        const worstSeries = points.flatMap((point, at) => point.steps[worst] === undefined ? [] : [[x(at), point.steps[worst]]]);
        const high = Math.max(1, ...frameSeries.map(([, value]) => value), ...worstSeries.map(([, value]) => value));
        drawSeries(context, { x: 0, y: 2, width, height: height - 4 },
                   [{ points: frameSeries, colour: colours[1] }, { points: worstSeries, colour: colours[0] }], [0, high]);
    }
}

export function startPlots(root, send) {
    listen("gauges", restorePlotted);
    root.append(element("h2", { textContent: "Plots" }));
    startStrip(root);
    startFlightCurves(root, send);
    startGaugeTiming(root);
}
