// Timing: per gauge, each routine, callback and handler with its calls,
// mean and worst time, the frame's compose time, the services repeated
// every frame, the frames drawn and their worst spacing.
import { element } from "./dom.js";
import { gaugeLabel, listen, state } from "./state.js";

function cell(tag, text, className = "") {
    return element(tag, { textContent: text, className });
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
            for (const [step, { calls, meanUs, worstUs }] of Object.entries(steps)) {
                const row = table.insertRow();
                row.append(cell("td", step), cell("td", String(calls), "number"),
                           cell("td", meanUs.toFixed(1), "number"), cell("td", worstUs.toFixed(1), "number"));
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
