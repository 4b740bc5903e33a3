// A gauge's mouse areas on its canvas: outlined and numbered when the
// overlay is on, highlighted under the mouse in a colour the gauge's art does
// not use, with a tooltip at the cursor naming the area as inspect does; and
// the "click flags" field, refused where it is typed when it is no flags word.
import { element } from "./dom.js";
import { hex, parseWord } from "./numbers.js";
import { state } from "./state.js";

// Highlight colours, the first the art is farthest from wins.
const candidates = [[255, 0, 255], [0, 255, 0], [255, 128, 0], [255, 255, 255], [0, 128, 255], [255, 255, 0]];
const labelPixels = 12;     // the area numbers' height on screen, whatever the zoom

export function areaAt(gauge, x, y) {
    return (gauge?.areas ?? []).find(({ box: [left, top, width, height] }) =>
        x >= left && y >= top && x < left + width && y < top + height);
}

// The candidate whose nearest colour among the frame's opaque pixels is farthest.
const highlights = new WeakMap();
function highlightOf(frame) {
    if (!frame) return candidates[0];
    if (!highlights.has(frame)) {
        const nearest = candidates.map(() => Infinity);
        const pixels = frame.pixels;
        for (let at = 0; at < pixels.length; at += 4) {
            if (pixels[at + 3] === 0) continue;
            candidates.forEach(([r, g, b], which) => {
                const distance = Math.abs(pixels[at] - r) + Math.abs(pixels[at + 1] - g) + Math.abs(pixels[at + 2] - b);
                if (distance < nearest[which]) nearest[which] = distance;
            });
        }
        highlights.set(frame, candidates[nearest.indexOf(Math.max(...nearest))]);
    }
    return highlights.get(frame);
}

const highlightColour = (index) => `rgb(${highlightOf(state.frames[index]).join(",")})`;

// Each area outlined in the overlay's colour, the hovered one in the
// highlight, its number on a dark tag at the same size on screen at any zoom.
export function drawAreas(context, index, { scale, ratio, overlay, hovered }) {
    const gauge = state.gauges[index];
    if (!overlay && !hovered) return;
    const highlight = hovered ? highlightColour(index) : null;
    context.font = `bold ${labelPixels * ratio}px monospace`;
    context.textBaseline = "top";
    for (const area of gauge?.areas ?? []) {
        const isHovered = area === hovered;
        if (!overlay && !isHovered) continue;
        const [left, top, width, height] = area.box.map((value) => value * scale);
        context.lineWidth = (isHovered ? 2 : 1) * ratio;
        context.strokeStyle = isHovered ? highlight : "rgba(255,255,255,0.8)";
        const inset = context.lineWidth / 2;
        context.strokeRect(left + inset, top + inset, width - 2 * inset, height - 2 * inset);
        const label = area.sends ? `${area.index} ${area.sends}` : String(area.index);
        const tag = context.measureText(label).width + 4 * ratio;
        context.fillStyle = "rgba(0,0,0,0.75)";
        context.fillRect(left, top, tag, (labelPixels + 2) * ratio);
        context.fillStyle = isHovered ? highlight : "#fff";
        context.fillText(label, left + 2 * ratio, top + 1 * ratio);
    }
}

// The area in words, as inspect gives it.
export function describeArea(area) {
    const [x, y, width, height] = area.box;
    const flags = area.flagNames?.length ? `${area.flagNames.join(" ")} (${hex(area.flags)})` : hex(area.flags);
    return [`mouse area ${area.index}`, area.sends ? `selects ${area.sends}` : null,
            `box (${x}, ${y}) ${width} × ${height}`, `cursor ${area.cursorName ?? area.cursor}`,
            `flags ${flags}`, `handler ${area.handler}`].filter(Boolean).join(" · ");
}

// The tooltip that follows the mouse over a gauge; one for the page.
let tooltip = null;

export function showTooltip(event, text) {
    if (!tooltip) {
        tooltip = element("div", { className: "area-tooltip", role: "tooltip" });
        document.body.append(tooltip);
    }
    tooltip.textContent = text;
    tooltip.hidden = false;
    // Beside the cursor, kept inside the window.
    const { innerWidth, innerHeight } = window;
    const width = tooltip.offsetWidth, height = tooltip.offsetHeight;
    const x = event.clientX + 14 + width > innerWidth ? event.clientX - 8 - width : event.clientX + 14;
    const y = event.clientY + 18 + height > innerHeight ? event.clientY - 8 - height : event.clientY + 18;
    tooltip.style.left = `${Math.max(0, x)}px`;
    tooltip.style.top = `${Math.max(0, y)}px`;
}

export function hideTooltip() {
    if (tooltip) tooltip.hidden = true;
}

// "click flags": empty for each area's own word, or a word 0..0xFFFFFFFF,
// decimal or 0x. Anything else is marked where it is typed and stops clicks.
export function flagsControl() {
    const field = element("input", { id: "click-flags", placeholder: "area's own", size: 10,
                                     title: "Flags word passed to a handler, decimal or 0x: empty for the area's own" });
    const error = element("span", { className: "field-error", id: "click-flags-error", role: "alert" });
    const check = () => {
        const text = field.value.trim();
        const bad = text !== "" && parseWord(text) === null;
        field.setAttribute("aria-invalid", String(bad));
        error.textContent = bad ? `${JSON.stringify(text.slice(0, 20))} is no flags word (0..0xFFFFFFFF)` : "";
        return !bad;
    };
    field.addEventListener("input", check);
    return {
        view: element("label", { className: "click-flags" }, "click flags ", field, error),
        // The flags a click sends: null for the area's own; undefined while the field is refused.
        flags() {
            if (!check()) {
                field.focus();
                return undefined;
            }
            const text = field.value.trim();
            return text === "" ? null : parseWord(text);
        },
    };
}
