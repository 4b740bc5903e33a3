// An element's record as the inspector shows it, from the child's report:
// kind, id, position, bitmaps, the box it drew this frame, and each axis's
// variable with its value now and what its callback returned.
import { element } from "./dom.js";

const hex = (value) => "0x" + (value >>> 0).toString(16).toUpperCase();

// Values as read: whole numbers whole, others to 8 significant digits;
// a value that is not finite comes in words.
function number(value) {
    if (typeof value !== "number") return String(value);
    return Number.isInteger(value) ? String(value) : String(Number(value.toPrecision(8)));
}

const bitmap = (picture) => `${hex(picture.id)} (${picture.id}), ${picture.width} × ${picture.height}`;

function field(name, value, className) {
    return [element("dt", { textContent: name }), element("dd", { textContent: value, className })];
}

function axesTable(axes, known) {
    const head = element("tr", {}, ...["axis", "token", "value now", "callback", "returned"]
        .map((text) => element("th", { textContent: text })));
    const rows = axes.map((axis) => {
        const name = known.get(axis.token)?.name;
        const row = element("tr", { className: "axis" },
            element("td", { textContent: axis.axis }),
            element("td", { textContent: axis.token ? `${axis.token}${name ? " " + name : ""}` : "0 (none)" }),
            element("td", { textContent: number(axis.value), className: "number value" }),
            element("td", { textContent: axis.callback ?? "NULL: the value as fetched" }),
            element("td", { textContent: axis.returned === null ? "—" : number(axis.returned), className: "number returned" }));
        row.dataset.axis = axis.axis;
        return row;
    });
    return element("table", { className: "inspect-axes" }, head, ...rows);
}

// The record of `item`, an element of the report; `known` names the variables.
export function recordView(item, known) {
    const [x, y] = item.position;
    const [left, top, width, height] = item.box;
    const list = element("dl", {},
        ...field("kind", item.kind, "kind"),
        ...field("id", `${hex(item.id)} (${item.id})`, "id"),
        ...field("position", `(${x}, ${y})`, "position"),
        ...field("bitmap", bitmap(item.bitmap), "bitmap"),
        ...(item.window ? field("window", bitmap(item.window), "window") : []),
        ...field("drawn in", `box (${left}, ${top}, ${width}, ${height}) this frame`, "box"),
        ...field("imageFlags", hex(item.imageFlags)));
    // The axes first: the variables, their values and callbacks are what is looked for.
    return item.axes.length ? [axesTable(item.axes, known), list] : [list];
}

// The gauge's elements in drawing order, indented by depth.
export function treeView(elements) {
    return elements.map((item) => {
        const entry = element("li", { textContent: `${item.name} at ${item.at}` });
        entry.style.paddingLeft = `${item.depth * 1.5}em`;
        entry.dataset.index = item.index;
        return entry;
    });
}
