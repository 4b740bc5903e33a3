// Timing: per gauge, each routine, callback and handler with its calls,
// mean and worst time, the frame's compose time, the services repeated
// every frame, the frames drawn and their worst spacing. The calls made at
// the start to learn what each mouse area sends are one row of their own,
// said to be no clicks.
import { element } from "./dom.js";
import { gaugeLabel, listen, state } from "./state.js";

function cell(tag, text, className = "") {
    return element(tag, { textContent: text, className });
}

const probeStep = /^handler of mouse area (\d+) \(probe\)$/;

// "1–7", "1, 3": the areas probed, runs of them joined.
function areaList(areas) {
    const runs = [];
    for (const area of areas.sort((a, b) => a - b)) {
        const run = runs.at(-1);
        if (run && area === run[1] + 1) run[1] = area; else runs.push([area, area]);
    }
    return runs.map(([first, last]) => first === last ? `${first}` : `${first}–${last}`).join(", ");
}

// The steps as rows: [step, { calls, meanUs, worstUs }, note], the probes summed in one.
function stepRows(steps) {
    const rows = [], probed = [];
    let probes = { calls: 0, totalUs: 0, worstUs: 0 };
    for (const [step, timing] of Object.entries(steps)) {
        const probe = probeStep.exec(step);
        if (!probe) {
            rows.push([step, timing, ""]);
            continue;
        }
        probed.push(Number(probe[1]));
        probes = { calls: probes.calls + timing.calls, totalUs: probes.totalUs + timing.calls * timing.meanUs,
                   worstUs: Math.max(probes.worstUs, timing.worstUs) };
    }
    if (probed.length)
        rows.push([`mouse area${probed.length > 1 ? "s" : ""} ${areaList(probed)}, probed`,
                   { calls: probes.calls, meanUs: probes.calls ? probes.totalUs / probes.calls : 0, worstUs: probes.worstUs },
                   "each area's handler called once at the start, with the area's own flags, to learn what it sends " +
                   "(the detent a flap box selects): no click"]);
    return rows;
}

export function startTiming(root) {
    const tables = element("div");
    root.append(cell("h2", "Timing"), tables);

    listen("timing", () => {
        tables.replaceChildren(...state.timing.gauges.filter((gauge) => gauge.timing).map((gauge) => {
            const { index, timing: steps, counts, frames, worstSpacingMs } = gauge;
            const table = element("table");
            table.dataset.gauge = index;
            table.append(element("caption", {
                textContent: `${gaugeLabel(index)}: ${frames} frames at ${state.rate} a second, ` +
                             `worst spacing ${worstSpacingMs.toFixed(1)} ms`,
            }));
            const head = table.insertRow();
            for (const title of ["step", "calls", "mean µs", "worst µs"]) head.append(cell("th", title));
            for (const [step, { calls, meanUs, worstUs }, note] of stepRows(steps)) {
                const row = table.insertRow();
                row.append(cell("td", step), cell("td", String(calls), "number"),
                           cell("td", meanUs.toFixed(1), "number"), cell("td", worstUs.toFixed(1), "number"));
                if (!note) continue;
                row.className = "probes";
                const said = table.insertRow();
                const text = cell("td", note, "repeated");
                text.colSpan = 4;
                said.append(text);
            }
            const repeated = Object.entries(counts).map(([service, count]) => `${service} ${count}`).join(", ");
            if (repeated) {
                const row = table.insertRow();
                const note = cell("td", `repeated every frame: ${repeated}`, "repeated");
                note.colSpan = 4;
                row.append(note);
            }
            return table;
        }));
    });
}
