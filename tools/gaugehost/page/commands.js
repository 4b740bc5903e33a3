// The commands that draw what the page shows, for a user to paste into the
// shell that started serve: one per gauge and one for the whole panel, each
// with a copy button. Paths are the engine's sh words from serve's working
// folder; values are the ones the gauges were given, which the page's own
// controls round before sending (variables.js, flight.js), so the shortest
// decimal that reads back as the same number draws the same frame.
import { element } from "./dom.js";
import { flightArguments, needsSetting } from "./flight.js";
import { gaugeLabel, state } from "./state.js";

// The panel command's layout when the page shows places the layout file
// does not hold (or there is none): written beside serve, then drawn.
const shownLayoutFile = "panel-shown.json";

// The PNG of the gauge's picture, named after its module.
export function pictureName(index) {
    return gaugeLabel(index).replace(/\.gau$/i, "") + ".png";
}

// The text as one sh word: as it is when sh leaves it alone, else in single quotes.
function shellWord(text) {
    if (/^[\w\-+=./,:@%]+$/.test(text)) return text;
    return `'${text.replaceAll("'", `'\\''`)}'`;
}

// The words of a command, a quoted one whole.
const shellWords = /(?:'[^']*'|[^\s'])+/g;

// A word of shellWord's back to its text.
function unquoted(word) {
    return word.startsWith("'") ? word.slice(1, -1).replaceAll(`'\\''`, "'") : word;
}

function settings(readBy) {
    return state.variables
        .filter((variable) => variable.token !== 0 && readBy(variable) && needsSetting(variable))
        .map((variable) => ` --set ${variable.token}=${variable.value}`)
        .join("");
}

export function renderCommand(index) {
    const gauge = state.gauges[index];
    const read = (variable) => variable.readers[index] !== undefined;
    return `./gaugehost render ${gauge.path}${flightArguments()}${settings(read)}` +
           ` -o ${shellWord(pictureName(index))}`;
}

// render --layout at 1x, as the page's panel PNG: the layout file itself
// while the page shows its places, else the places shown written first.
export function panelCommand(places) {
    const read = (variable) => Object.keys(variable.readers).length > 0;
    const tail = ` --scale 1${flightArguments()}${settings(read)} -o panel.png`;
    const saved = state.layout.places;
    const asSaved = state.layout.path && places.every((place, index) =>
        saved[index] && saved[index].x === place.x && saved[index].y === place.y);
    if (asSaved) return `./gaugehost render --layout ${state.layout.path}${tail}`;
    const gauges = state.gauges.map((gauge, index) => ({ module: unquoted(gauge.path), ...places[index] }));
    const layout = JSON.stringify({ gauges, zoom: 1 });
    return `printf '%s\\n' ${shellWord(layout)} > ${shownLayoutFile} && ./gaugehost render --layout ${shownLayoutFile}${tail}`;
}

// The command as words that wrap only between them, and a copy button.
export function commandView(className) {
    const code = element("code", { className });
    const note = element("span", { className: "copied", role: "status" });
    const copy = element("button", {
        textContent: "Copy", className: "copy", title: "Copy the command",
        // The button itself says so, where the eye is.
        onclick: async () => {
            const done = await copied(code.textContent);
            copy.textContent = done ? "Copied" : "Copy";
            note.textContent = done ? "copied" : "select and copy by hand";
            setTimeout(() => { note.textContent = ""; copy.textContent = "Copy"; }, 1500);
        },
    });
    const view = element("div", { className: "command-line" }, code, copy, note);
    let shown = null;
    return {
        view,
        show(command) {
            if (command === shown) return;
            shown = command;
            code.replaceChildren(...command.match(shellWords).flatMap((word, at) =>
                [at ? " " : "", element("span", { className: "word", textContent: word })]));
        },
    };
}

async function copied(text) {
    try {
        await navigator.clipboard.writeText(text);
        return true;
    } catch {
        return false;
    }
}
