// The page's keyboard shortcuts, in one table that `?` shows. Each part
// of the page adds its own keys with shortcut(); none fires while a field
// has the keyboard.
import { element } from "./dom.js";

const keys = [];                // { keys: ["+", "="], label, action, ctrl }

// `names`: the event keys that fire `action` ("1".."8" each given); `label`
// says what it does, under the first name or `shown`.
export function shortcut(names, label, action, { ctrl = false, shown = null } = {}) {
    keys.push({ names, label, action, ctrl, shown: shown ?? names[0] });
}

const typing = (target) => target instanceof HTMLInputElement || target instanceof HTMLSelectElement ||
                           target instanceof HTMLTextAreaElement;

export function startShortcuts() {
    const dialog = document.getElementById("shortcuts");
    const list = dialog.querySelector(".keys");
    const open = () => {
        list.replaceChildren(...keys.flatMap(({ shown, label, ctrl }) =>
            [element("dt", {}, element("kbd", { textContent: (ctrl ? "Ctrl-" : "") + shown })), element("dd", { textContent: label })]));
        if (!dialog.open) dialog.showModal();
    };
    document.getElementById("shortcuts-open").addEventListener("click", open);
    shortcut(["?"], "this list of shortcuts", open);
    document.addEventListener("keydown", (event) => {
        if (typing(event.target) || event.altKey || event.metaKey || dialog.open) return;
        const ctrl = event.ctrlKey;
        const found = keys.find((key) => key.ctrl === ctrl && key.names.includes(ctrl ? event.key.toLowerCase() : event.key));
        if (!found) return;
        event.preventDefault();
        found.action(event);
    });
}
