// Once the engine has stopped: a banner says so, every control that would
// ask the engine for something is disabled, and Report gives the report
// made from what this page holds, as the engine can no longer write it.
import { element } from "./dom.js";
import { listen, state } from "./state.js";

// The controls that still work without an engine: the panes, the tabs, the
// shortcuts, the zoom and outline, the log's filter, the pictures, the
// commands' copy, the variables' search and filter, the strip chart's choice.
const stillWorking = "#side-toggle, #below-toggle, #theme-toggle, #shortcuts-open, #shortcuts button, .tab, .caption, " +
                     "#zoom-in, #zoom-out, #zoom-fit, #overlay, #log-filter, #panel-png, .capture, " +
                     ".copy, #variable-search, #variable-filter, input.plot";

// The shareable report's fields, from the page's state.
function pageReport() {
    return {
        report: "gaugehost serve",
        madeBy: "the page, after the engine stopped",
        written: new Date().toISOString(),
        rate: state.rate,
        modules: state.gauges.map((gauge, index) => ({ gauge: index, module: gauge.module, name: gauge.name,
                                                       status: gauge.status, error: gauge.error,
                                                       width: gauge.width, height: gauge.height })),
        layout: state.layout,
        flight: state.playback.file ? state.playback : null,
        variables: state.variables.map((variable) => ({ ...variable, ...(state.known.get(variable.token) ?? {}) })),
        links: state.links,
        log: [...state.log].reverse(),
        timing: state.timing?.gauges ?? [],
    };
}

export function startStopped() {
    const banner = document.getElementById("banner");
    const report = document.getElementById("report");
    let shown = false;
    listen("connection", () => {
        if (shown || (!state.stopped && (state.connected || !state.gauges.length))) return;
        shown = true;
        banner.hidden = false;
        banner.replaceChildren(
            element("strong", { textContent: state.stopped ? "The engine has stopped." : "The connection to the engine was lost." }),
            " The panel shows the last frames; Report gives what this page holds. Start serve again for a live panel.");
        document.body.classList.add("stopped");
        for (const control of document.querySelectorAll("button, input, select, textarea"))
            if (!control.matches(stillWorking)) control.disabled = true;
        const text = JSON.stringify(pageReport(), null, 2) + "\n";
        report.href = URL.createObjectURL(new Blob([text], { type: "application/json" }));
        report.title = "The report made from what this page holds";
    });
}
