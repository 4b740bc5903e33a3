// The commands that draw what the page shows, for a user to paste into the
// shell that started serve: one per gauge and one for the whole panel, each
// with a copy button. Paths are the engine's sh words, as serve was given
// them (relative to its folder, or absolute); values are the ones the
// gauges were given (played, fed, set by hand or by a linked event), which
// the page's own controls round before sending (variables.js, flight.js),
// so the shortest decimal that reads back as the same number draws the
// same frame. No command writes a file but its PNG.
import { element } from "./dom.js";
import { flightArguments, needsSetting } from "./flight.js";
import { gaugeLabel, state } from "./state.js";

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

// render --layout at 1x, as the page's panel PNG: { text, note }. The
// layout file itself while the page shows its places; else the places
// shown, given on standard input in short lines (so that the command
// wraps between them), with a note that says so and, with a layout file,
// offers to save them.
export function panelCommand(places) {
    const read = (variable) => Object.keys(variable.readers).length > 0;
    const tail = ` --scale 1${flightArguments()}${settings(read)} -o panel.png`;
    const saved = state.layout.places;
    const asSaved = state.layout.path && places.every((place, index) =>
        saved[index] && saved[index].x === place.x && saved[index].y === place.y);
    if (asSaved) return { text: `./gaugehost render --layout ${state.layout.path}${tail}`, note: null };
    // Two lines a gauge, its module and its place, so that the words stay short.
    const gauges = state.gauges.flatMap((gauge, index) => [`{"module":${JSON.stringify(unquoted(gauge.path))},`,
        `"x":${places[index].x},"y":${places[index].y}}${index < state.gauges.length - 1 ? "," : ""}`]);
    const lines = ['{"gauges": [', ...gauges, "]}"].map(shellWord).join(" ");
    const note = state.layout.path
        ? { text: `The places shown differ from ${state.layout.file}: the command gives them on standard input.`, save: true }
        : { text: "serve has no --layout: the command gives the places shown on standard input.", save: false };
    return { text: `printf '%s\\n' ${lines} | ./gaugehost render --layout -${tail}`, note };
}

// The command as words that wrap only between them, a copy button, and a
// note under it when the command says one ({ text, save }: Save offered).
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
    const said = element("span");
    const save = element("button", { textContent: "Save layout", className: "save-places",
                                      title: "Write the places shown to the layout file, so that the command names it",
                                      onclick: () => document.getElementById("save-layout")?.click() });
    const told = element("p", { className: "command-note", hidden: true }, said, save);
    const view = element("div", { className: "command-block" }, element("div", { className: "command-line" }, code, copy, note), told);
    let shown = null;
    return {
        view,
        // A command's text, or { text, note }.
        show(command) {
            const { text, note: telling = null } = typeof command === "string" ? { text: command } : command;
            told.hidden = !telling;
            said.textContent = telling ? `${telling.text} ` : "";
            save.hidden = !telling?.save;
            if (text === shown) return;
            shown = text;
            code.replaceChildren(...text.match(shellWords).flatMap((word, at) =>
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
