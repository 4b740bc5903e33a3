// The board's own arrangement when no layout places the gauges: boxes
// packed into rows within a width, tallest first, each put as high as it
// goes and then as far left, so that a tall gauge stands beside rows of
// shorter ones, a short one fills the room left over a wide one, and the
// panel uses the board's height as well as its width.

// `boxes`: [{ width, height }] in gauge pixels; `room`: the width to keep
// within (a box wider than it goes at the left edge); `gap`: between boxes.
// Returns each box's { x, y }, in the order given.
export function flowBoxes(boxes, room, gap) {
    const order = boxes.map((_, index) => index)
        .sort((a, b) => boxes[b].height - boxes[a].height || boxes[b].width - boxes[a].width || a - b);
    const placed = [];          // { x, y, width, height } in the order placed
    const places = [];
    // Too close: closer than the gap, or overlapping.
    const clash = (x, y, width, height) => placed.some((box) =>
        box.x < x + width + gap && x < box.x + box.width + gap && box.y < y + height + gap && y < box.y + box.height + gap);
    for (const index of order) {
        const { width, height } = boxes[index];
        // Where it could go: at the left or top edge, or just right of or below a box placed.
        const xs = [0, ...placed.map((box) => box.x + box.width + gap)].filter((x) => x === 0 || x + width <= room);
        const ys = [0, ...placed.map((box) => box.y + box.height + gap)];
        let best = null;
        for (const y of ys)
            for (const x of xs)
                if ((!best || y < best.y || (y === best.y && x < best.x)) && !clash(x, y, width, height)) best = { x, y };
        placed.push({ ...best, width, height });
        places[index] = best;
    }
    return places;
}
