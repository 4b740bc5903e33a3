// The activity log: what passed between host and modules, newest on top,
// filtered by gauge.
import { element } from "./dom.js";
import { gaugeLabel, listen, logLength, state } from "./state.js";

export function startLog(root) {
    const filter = element("select", { id: "log-filter", title: "Show the activity of one gauge, or of every gauge" });
    const list = element("ol", { className: "entries" });
    root.append(element("h2", { textContent: "Activity" }), filter, list);
    filter.addEventListener("change", show);

    function fillFilter() {
        const chosen = filter.value;
        filter.replaceChildren(new Option("every gauge", "all"),
            ...state.gauges.map((_, index) => new Option(gaugeLabel(index), String(index))));
        filter.value = [...filter.options].some((option) => option.value === chosen) ? chosen : "all";
    }

    const shown = (entry) => filter.value === "all" || String(entry.gauge) === filter.value;

    function item(entry) {
        const time = (entry.ms / 1000).toFixed(3).padStart(8);
        const who = entry.gauge >= 0 ? gaugeLabel(entry.gauge) : "engine";
        const line = element("li", {}, element("span", { className: "time", textContent: time }),
                             element("span", { className: "who", textContent: who }),
                             element("span", { className: "text", textContent: entry.text }));
        line.dataset.gauge = entry.gauge;
        return line;
    }

    function show() {
        list.replaceChildren(...state.log.filter(shown).map(item));
    }

    // New entries go on top; the oldest fall off the bottom.
    function add(entries) {
        list.prepend(...entries.filter(shown).map(item));
        while (list.children.length > logLength) list.lastChild.remove();
    }

    listen("gauges", () => { fillFilter(); show(); });
    listen("log", add);
}
