// Plots, drawn on canvases by hand (chart.js): a live strip chart of the
// variables the user picks (the last 30 s, sampled at the frame rate, each
// in a lane of its own, with a cursor that reads the values under it); the
// flight's curves along its timeline with the playhead, read the same way,
// a click there moving the playhead; and per gauge its timing
// (timing_charts.js). Each plot saves as PNG and as CSV.
import { element } from "./dom.js";
import { flightTime } from "./flight.js";
import { shownValue } from "./numbers.js";
import { Request } from "./protocol.js";
import { listen, persist, persisted, state } from "./state.js";
import { chart, chartHeight, colourFor, drawLane, drawMarker, drawTimeAxis, exportButtons, fitted, laneBoxes,
         legendItem, onScreen, secondsAt, seriesName, variableName, withUnit, xOf } from "./chart.js";
import { startGaugeTiming } from "./timing_charts.js";

const stripSeconds = 30;
// The strip chart is sampled at the frame rate but drawn at most this often:
// it scrolls a few pixels a draw, and each draw of its lines costs the page.
const stripDrawMs = 100;
const mostPlotted = 8;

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

// A plot's heading with its export buttons.
const heading = (title, buttons, id = "") => element("div", { className: "plot-heading", id }, element("h3", { textContent: title }), buttons);

// "t · 61 speed = 131.4 · 73 height = 304.8 m": the values read at a time.
const reading = (values) => values.map(([token, value]) => `${variableName(token)} = ${withUnit(token, value)}`).join(" · ");

// Lanes for `series` ({ token, points }) over `span` seconds and the time
// axis; the context, the theme and the boxes drawn.
function drawLanes(canvas, series, span, axis) {
    canvas.style.height = `${chartHeight(series.length)}px`;
    const { context, width, theme } = fitted(canvas);
    const { lanes, time } = laneBoxes(width, series.length);
    series.forEach(({ token, points }, at) =>
        drawLane(context, theme, lanes[at], { lines: [{ points, colour: colourFor(token) }], name: seriesName(token), nameColour: colourFor(token), span }));
    drawTimeAxis(context, theme, time, 0, { span, ...axis });
    return { context, theme, lanes, time };
}

// Each value beside the cursor at CSS x `cursor`, in its lane, on the side with room.
function labelCursor(context, theme, cursor, placed) {
    context.fillStyle = theme.ink;
    context.textBaseline = "middle";
    for (const [lane, text] of placed) {
        const left = cursor + 6 + context.measureText(text).width > lane.x + lane.width;
        context.textAlign = left ? "right" : "left";
        context.fillText(text, cursor + (left ? -6 : 6), lane.y + lane.height / 2);
    }
    context.textAlign = "left";
}


// The strip chart: every 1/rate s the picked variables' values are kept,
// 30 s of them; drawn once a sample while it is on screen.
function startStrip(root) {
    const canvas = chart("strip-chart");
    canvas.id = "strip-chart";
    const legend = element("div", { className: "plot-legend", id: "strip-legend" });
    const readout = element("div", { className: "plot-reading", id: "strip-reading" });
    const empty = element("p", { className: "plot-empty", textContent: "Tick “plot” on a variable to chart it here." });
    const samples = [];                 // { ms, values: Map token -> value }
    root.append(heading(`Variables, last ${stripSeconds} s`, exportButtons("variables", canvas, rows), "strip-heading"), empty, legend, canvas, readout);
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

    // Seconds before now, as the axis counts them: -30 .. 0.
    function draw() {
        drawn = performance.now();
        const span = [-stripSeconds, 0];
        const series = plotted.map((token) => ({
            token,
            points: samples.filter(({ values }) => values.has(token)).map(({ ms, values }) => [(ms - drawn) / 1000, values.get(token)]),
        }));
        const { context, theme, lanes, time } = drawLanes(canvas, series, span,
            { label: (seconds) => seconds === 0 ? "now" : `${-seconds} s ago`, title: "time" });
        if (cursor === null) return;
        drawMarker(context, theme.ink, cursor, 0, time.y);
        read(secondsAt(time, span, cursor), context, theme, lanes);
    }

    // The values of the sample nearest the cursor's time, beside it and below the chart.
    function read(seconds, context, theme, lanes) {
        const ms = drawn + seconds * 1000;
        let nearest = null;
        for (const candidate of samples)
            if (!nearest || Math.abs(candidate.ms - ms) < Math.abs(nearest.ms - ms)) nearest = candidate;
        if (!nearest) return;
        const values = plotted.filter((token) => nearest.values.has(token)).map((token) => [token, nearest.values.get(token)]);
        labelCursor(context, theme, cursor, values.map(([token, value]) => [lanes[plotted.indexOf(token)], withUnit(token, value)]));
        readout.textContent = `${((drawn - nearest.ms) / 1000).toFixed(3)} s ago: ${reading(values)}`;
    }

    // The samples kept, as a flight CSV: seconds from the first, then each variable.
    function rows() {
        const first = samples[0]?.ms ?? 0;
        return [["time", ...plotted],
                ...samples.map(({ ms, values }) => [flightTime((ms - first) / 1000), ...plotted.map((token) => values.get(token) ?? "")])];
    }

    canvas.addEventListener("mousemove", (event) => { cursor = event.offsetX; draw(); });
    canvas.addEventListener("mouseleave", () => { cursor = null; readout.textContent = ""; draw(); });

    function picked() {
        empty.hidden = plotted.length > 0;
        canvas.hidden = plotted.length === 0;
        legend.replaceChildren(...plotted.map((token) => legendItem(seriesName(token), colourFor(token))));
        clearInterval(timer);
        timer = plotted.length ? setInterval(sample, 1000 / (state.rate || 30)) : null;
        if (plotted.length) draw();
    }
    listeners.push(picked);
    picked();
}

// The flight's curves: each played variable over the flight's span in a lane
// of its own, drawn once into a picture of its own; the playhead over it,
// and a cursor that reads every value at its time.
function startFlightCurves(root, send) {
    let curves = null;
    let picture = null, boxes = null;
    let cursor = null;
    const canvas = chart("flight-chart", () => { picture = null; if (curves && onScreen(canvas)) paint(); });
    Object.assign(canvas, { id: "flight-chart", title: "Click to move the playhead" });
    const readout = element("div", { className: "plot-reading", id: "flight-reading" });
    const view = element("div", { className: "flight-curves", hidden: true },
                         heading("Flight", exportButtons("flight", canvas, rows)), canvas, readout);
    root.append(view);
    const tokens = () => Object.keys(curves.tracks).map(Number);
    const span = () => [curves.times[0], curves.times.at(-1)];

    function paint() {
        const ratio = window.devicePixelRatio || 1;
        if (!picture || picture.width !== canvas.width || picture.height !== canvas.height) {
            const series = tokens().map((token) => ({
                token, points: curves.tracks[token].map((value, index) => [curves.times[index], value]),
            }));
            boxes = drawLanes(canvas, series, span(), { label: (seconds) => `${seconds} s`, title: "flight time (s)" });
            picture = element("canvas", { width: canvas.width, height: canvas.height });
            picture.getContext("2d").drawImage(canvas, 0, 0);
        }
        const context = canvas.getContext("2d");
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.drawImage(picture, 0, 0);
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        const { theme, lanes, time } = boxes;
        drawMarker(context, theme.ink, xOf(time, span(), state.playback.position), 0, time.y, 2);
        if (cursor === null) return;
        drawMarker(context, theme.grid, cursor, 0, time.y);
        read(secondsAt(time, span(), cursor), context, theme, lanes);
    }

    // The flight's values at `seconds`, between the samples around it.
    function valuesAt(seconds) {
        const { times } = curves;
        let after = times.findIndex((time) => time >= seconds);
        if (after < 0) after = times.length - 1;
        const before = Math.max(0, after - 1);
        const part = times[after] > times[before] ? (seconds - times[before]) / (times[after] - times[before]) : 0;
        return tokens().map((token) => {
            const track = curves.tracks[token];
            return [token, track[before] + (track[after] - track[before]) * Math.min(1, Math.max(0, part))];
        });
    }

    function read(seconds, context, theme, lanes) {
        const values = valuesAt(seconds);
        labelCursor(context, theme, cursor, values.map(([token, value], at) => [lanes[at], withUnit(token, value)]));
        readout.textContent = `${shownValue(flightTime(seconds))} s: ${reading(values)}`;
    }

    // The curves as the page holds them, as a flight CSV.
    function rows() {
        return [["time", ...tokens()], ...curves.times.map((time, index) => [time, ...tokens().map((token) => curves.tracks[token][index])])];
    }

    canvas.addEventListener("click", (event) => {
        if (!boxes) return;
        const [start, end] = span();
        send(Request.playback({ position: flightTime(Math.min(end, Math.max(start, secondsAt(boxes.time, span(), event.offsetX)))) }));
    });
    canvas.addEventListener("mousemove", (event) => { cursor = event.offsetX; if (curves) paint(); });
    canvas.addEventListener("mouseleave", () => { cursor = null; readout.textContent = ""; if (curves) paint(); });
    listen("curves", () => {
        curves = state.curves;
        picture = null;
        view.hidden = false;
        paint();
    });
    listen("playback", () => { if (curves && onScreen(canvas)) paint(); });
}

export function startPlots(root, send) {
    listen("gauges", restorePlotted);
    root.append(element("h2", { textContent: "Plots" }));
    startStrip(root);
    startFlightCurves(root, send);
    startGaugeTiming(root);
}
