// The page's keyboard shortcuts, in one table that `?` shows. Each part
// of the page adds its own keys with shortcut(); none fires while a text
// field or a list has the keyboard, and a key that a focused control uses
// itself (an arrow on a variable's slider) is left to it. Elsewhere the
// shortcut wins: Space on a focused button plays or pauses, it does not
// press the button.
import { element } from "./dom.js";

const keys = [];                // { keys: ["+", "="], label, action, ctrl, yields }

// `names`: the event keys that fire `action` ("1".."8" each given); `label`
// says what it does, under the first name or `shown`; `yields(target)`:
// whether the focused control takes the key itself instead.
export function shortcut(names, label, action, { ctrl = false, shown = null, yields = () => false } = {}) {
    keys.push({ names, label, action, ctrl, yields, shown: shown ?? names[0] });
}

const nonText = new Set(["checkbox", "radio", "range", "button", "submit", "reset", "color", "file"]);
const typing = (target) => (target instanceof HTMLInputElement && !nonText.has(target.type)) ||
                           target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement ||
                           (target instanceof HTMLElement && target.isContentEditable);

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
        if (!found || found.yields(event.target)) return;
        event.preventDefault();
        found.action(event);
    });
}
