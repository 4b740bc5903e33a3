// Per gauge, from each timing report (two a second), a minute of: the
// frame's time (every step's time since the last report over the frames
// drawn) and the time per call of the routine whose worst call is the
// longest, of those it calls as it runs; both in µs on one scale, with a
// legend, the time axis and PNG and CSV export.
import { element } from "./dom.js";
import { shownValue } from "./numbers.js";
import { gaugeLabel, listen, state } from "./state.js";
import { chart, chartHeight, colourOf, drawLane, drawTimeAxis, exportButtons, fitted, laneBoxes, legendItem,
         onScreen } from "./chart.js";

const timingReportsKept = 120;          // a minute of reports, two a second
const reportSeconds = 0.5;
const laneHeight = 64;
const frameColour = colourOf(1), worstColour = colourOf(0);

// The seconds before now of the `at`th of `count` reports, the newest at 0.
const secondsOf = (at, count) => (at - (count - 1)) * reportSeconds;

export function startGaugeTiming(root) {
    const charts = element("div", { className: "gauge-charts" });
    root.append(element("h3", { textContent: "Frame time per gauge, last minute" }), charts);
    const history = new Map();          // gauge -> { last, points: [{ frameUs, steps }], worst }
    const views = new Map();

    function view(index) {
        if (!views.has(index)) {
            const canvas = chart("gauge-chart");
            canvas.style.height = `${chartHeight(1, laneHeight)}px`;
            const title = element("div", { className: "gauge-timing-title" });
            const figures = element("div", { className: "gauge-timing-figures" });
            const legend = element("div", { className: "plot-legend" });
            const buttons = exportButtons(`timing-${gaugeLabel(index).replace(/\.gau$/i, "")}`, canvas, () => rows(index));
            const figure = element("figure", { className: "gauge-timing" },
                                   element("figcaption", {}, element("div", { className: "plot-heading" }, title, buttons), figures, legend),
                                   canvas);
            figure.dataset.gauge = index;
            charts.append(figure);
            views.set(index, { canvas, title, figures, legend });
        }
        return views.get(index);
    }

    // The kept points as CSV: seconds before now, the frame's µs, the worst routine's µs a call.
    function rows(index) {
        const { points, worst } = history.get(index) ?? { points: [], worst: null };
        return [["time", "frame µs", ...(worst ? [`${worst} µs a call`] : [])],
                ...points.map((point, at) => [secondsOf(at, points.length), point.frameUs,
                                              ...(worst ? [point.steps[worst] ?? ""] : [])])];
    }

    listen("timing", () => {
        for (const gauge of state.timing.gauges) {
            if (!gauge.timing) continue;
            const kept = history.get(gauge.index) ?? { last: null, points: [], worst: null };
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
            kept.worst = Object.entries(gauge.timing).filter(([step]) => step !== "compose" && step in called)
                .sort(([, a], [, b]) => b.worstUs - a.worstUs)[0]?.[0] ?? null;
            drawGauge(gauge.index, kept);
        }
    });

    function drawGauge(index, { points, worst }) {
        const { canvas, title, figures, legend } = view(index);
        const newest = points.at(-1);
        title.textContent = gaugeLabel(index);
        figures.textContent = `frame ${newest ? shownValue(newest.frameUs) : "–"} µs` +
            (worst ? ` · ${worst} ${newest?.steps[worst] !== undefined ? shownValue(newest.steps[worst]) : "–"} µs a call` : "");
        legend.replaceChildren(legendItem("frame", frameColour), ...(worst ? [legendItem(`${worst}, a call`, worstColour)] : []));
        if (!onScreen(canvas)) return;
        const { context, width, theme } = fitted(canvas);
        const { lanes: [lane], time } = laneBoxes(width, 1, laneHeight);
        const span = [-(timingReportsKept - 1) * reportSeconds, 0];
        const series = (value) => points.flatMap((point, at) => value(point) === undefined ? [] : [[secondsOf(at, points.length), value(point)]]);
        drawLane(context, theme, lane, {
            lines: [{ points: series((point) => point.frameUs), colour: frameColour },
                    { points: series((point) => point.steps[worst]), colour: worstColour }],
            name: "µs", span, fromZero: true,
        });
        drawTimeAxis(context, theme, time, lane.y, { span, label: (seconds) => seconds === 0 ? "now" : `${-seconds} s ago`, title: "" });
    }
}
