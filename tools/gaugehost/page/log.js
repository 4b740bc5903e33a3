// The activity log: what passed between host and modules, newest on top,
// filtered by gauge.
import { gaugeLabel, listen, state } from "./state.js";

export function startLog(root) {
    const filter = Object.assign(document.createElement("select"), { id: "log-filter" });
    const list = Object.assign(document.createElement("ol"), { className: "entries" });
    const heading = Object.assign(document.createElement("h2"), { textContent: "Activity" });
    root.append(heading, filter, list);
    filter.addEventListener("change", show);

    function fillFilter() {
        const chosen = filter.value;
        filter.replaceChildren(new Option("every gauge", "all"),
            ...state.gauges.map((_, index) => new Option(gaugeLabel(index), String(index))));
        filter.value = [...filter.options].some((option) => option.value === chosen) ? chosen : "all";
    }

    function show() {
        const chosen = filter.value;
        const entries = state.log.filter((entry) => chosen === "all" || String(entry.gauge) === chosen);
        list.replaceChildren(...entries.map((entry) => {
            const item = document.createElement("li");
            item.dataset.gauge = entry.gauge;
            const time = (entry.ms / 1000).toFixed(3).padStart(8);
            const who = entry.gauge >= 0 ? gaugeLabel(entry.gauge) : "engine";
            item.append(Object.assign(document.createElement("span"), { className: "time", textContent: time }),
                        Object.assign(document.createElement("span"), { className: "who", textContent: who }),
                        Object.assign(document.createElement("span"), { className: "text", textContent: entry.text }));
            return item;
        }));
    }

    listen("gauges", () => { fillFilter(); show(); });
    listen("log", show);
}
