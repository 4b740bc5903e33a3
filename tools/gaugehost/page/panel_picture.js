// The whole panel at 1x as `render --layout` draws it, pixel for pixel: the
// grey ground, each gauge's newest frame blended over it at its place with
// the same whole-number arithmetic, and a red-crossed box where a gauge
// draws nothing. Made from the frames' own bytes, not from a canvas, whose
// premultiplied alpha would round them.
import { element } from "./dom.js";
import { state } from "./state.js";
import { missingGaugeSize, placeOf } from "./layout.js";

const ground = [52, 56, 60];

const mix = (under, over, alpha) => Math.floor((over * alpha + under * (255 - alpha)) / 255);

function missingBox() {
    const size = missingGaugeSize;
    const pixels = new Uint8ClampedArray(size * size * 4);
    for (let y = 0; y < size; ++y)
        for (let x = 0; x < size; ++x) {
            const edge = x === 0 || y === 0 || x === size - 1 || y === size - 1 || x === y || x === size - 1 - y;
            pixels.set(edge ? [220, 40, 40, 255] : [30, 20, 20, 255], (y * size + x) * 4);
        }
    return { width: size, height: size, pixels };
}

// `pictureOf(index)` is null for a gauge the board shows no picture of.
export function panelPicture(pictureOf) {
    const drawn = state.gauges.map((_, index) => (pictureOf(index) ? state.frames[index] : null) ?? missingBox());
    let width = 1, height = 1;
    drawn.forEach((frame, index) => {
        const { x, y } = placeOf(index);
        width = Math.max(width, x + frame.width);
        height = Math.max(height, y + frame.height);
    });
    const panel = new Uint8ClampedArray(width * height * 4);
    for (let at = 0; at < panel.length; at += 4) panel.set([...ground, 255], at);
    drawn.forEach((frame, index) => {
        const { x: left, y: top } = placeOf(index);
        for (let row = 0; row < frame.height; ++row)
            for (let column = 0; column < frame.width; ++column) {
                const from = (row * frame.width + column) * 4, to = ((top + row) * width + left + column) * 4;
                const alpha = frame.pixels[from + 3];
                if (!alpha) continue;
                for (let channel = 0; channel < 3; ++channel)
                    panel[to + channel] = mix(panel[to + channel], frame.pixels[from + channel], alpha);
            }
    });
    const canvas = element("canvas", { width, height });
    canvas.getContext("2d").putImageData(new ImageData(panel, width, height), 0, 0);
    return canvas;
}
