// The names of the messages between the page and the engine; the engine's
// side, with every field, is engine/protocol.h.

// From the engine ("is").
export const Report = Object.freeze({
    hello: "hello",
    gauge: "gauge",
    variables: "variables",
    links: "links",
    log: "log",
    timing: "timing",
    stopped: "stopped",
    playback: "playback",
    layout: "layout",
    feed: "feed",
    elements: "elements",
    curves: "curves",
});

// A gauge's statuses that say why it does not run; its "error" gives the detail.
const failedStatuses = Object.freeze(["not found", "not loaded", "hung", "crashed"]);
export const hasFailed = (gauge) => failedStatuses.includes(gauge?.status);

// To the engine ("do").
export const Request = Object.freeze({
    set: (token, value) => ({ do: "set", token, value }),
    pin: (token, pinned) => ({ do: "pin", token, pinned }),
    click: (gauge, x, y, flags) => ({ do: "click", gauge, x, y, flags }),
    link: (event, token) => ({ do: "link", event, token }),
    unlink: (event) => ({ do: "unlink", event }),
    restart: (gauge) => ({ do: "restart", gauge }),
    reload: (gauge) => ({ do: "reload", gauge }),
    stop: () => ({ do: "stop" }),
    playback: (fields) => ({ do: "playback", ...fields }),
    take: (token, taken) => ({ do: "take", token, taken }),
    save: (zoom, places) => ({ do: "save", zoom, places }),
    inspect: (gauge, on) => ({ do: "inspect", gauge, on }),
    watch: (token, watched) => ({ do: "watch", token, watched }),
});

// A binary message: one or more frames, each u8 gauge, u8 0, u16 width,
// u16 height, u16 0, then RGBA.
export function readFrames(buffer) {
    const view = new DataView(buffer);
    const frames = [];
    for (let offset = 0; offset + 8 <= buffer.byteLength;) {
        const width = view.getUint16(offset + 2, true), height = view.getUint16(offset + 4, true);
        frames.push({ gauge: view.getUint8(offset), width, height,
                      pixels: new Uint8ClampedArray(buffer, offset + 8, width * height * 4) });
        offset += 8 + width * height * 4;
    }
    return frames;
}
