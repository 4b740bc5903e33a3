// Flight playback: play and pause, the time slider, speed and loop, all
// moving the engine's playback position; which variables the flight plays
// or the feed gives and which the user holds by hand; and the flight's part
// in a render command.
import { element } from "./dom.js";
import { Request } from "./protocol.js";
import { listen, state } from "./state.js";
import { shortcut } from "./shortcuts.js";

const speeds = [[0.25, "¼×"], [0.5, "½×"], [1, "1×"], [2, "2×"], [4, "4×"], [8, "8×"]];

const isFlown = (token) => state.playback.played?.includes(token) ?? false;
const isFed = (token) => state.playback.fed?.includes(token) ?? false;
const isPlayed = (token) => isFlown(token) || isFed(token);
const isTaken = (token) => state.playback.taken?.includes(token) ?? false;

// A flight time as the page sends it: to the millisecond, so that a paused
// or scrubbed position reads back from a command as the same time.
export const flightTime = (seconds) => Number(seconds.toFixed(3));

// " --flight F --at T" for the picture shown, or nothing without a flight.
export function flightArguments() {
    const { file, path, position } = state.playback;
    return file ? ` --flight ${path} --at ${flightTime(position)}` : "";
}

// Whether a render command needs --set for this variable to draw what the page shows.
export function needsSetting(variable) {
    // A fed value the flight does not play is given as it is shown.
    if (isFed(variable.token) && !isFlown(variable.token)) return true;
    return isFlown(variable.token) ? isTaken(variable.token) : variable.value !== 0;
}

// The "by hand" box on a variable's row: shown when the flight plays it or
// the feed gives it; ticked, the user's value holds while the rest play on.
export function handControl(token, send) {
    const box = element("input", { type: "checkbox", className: "hand", title: "held by hand while the flight or feed gives the rest" });
    const view = element("label", { className: "hand-control", hidden: true }, box, " by hand");
    box.addEventListener("change", () => send(Request.take(token, box.checked)));
    return {
        view,
        show(row) {
            const played = isPlayed(token);
            view.hidden = !played;
            box.checked = isTaken(token);
            row.dataset.played = !played ? "" : box.checked ? "hand" : isFlown(token) ? "flight" : "feed";
        },
    };
}

export function startFlight(root, send) {
    // Paused where the page shows it, to the millisecond.
    const play = element("button", {
        id: "flight-play", title: "Play or pause the flight (Space)",
        onclick: () => send(Request.playback(state.playback.playing
            ? { playing: false, position: flightTime(state.playback.position) } : { playing: true })),
    });
    const slider = element("input", { type: "range", id: "flight-time", step: "0.001",
                                      title: "The flight's time: drag to scrub (← → one frame, Shift one second)" });
    const time = element("span", { id: "flight-position", className: "time" });
    const speed = element("select", { id: "flight-speed", title: "How fast the flight plays" }, ...speeds.map(([value, label]) => new Option(label, String(value))));
    const loop = element("input", { type: "checkbox", id: "flight-loop", title: "Start again at the end" });
    const file = element("span", { className: "file" });
    root.append(element("h2", { textContent: "Flight" }),
                element("div", { className: "flight-controls" }, play, slider, time, speed,
                        element("label", {}, loop, " loop"), file));
    let dragging = false;
    slider.addEventListener("pointerdown", () => { dragging = true; });
    slider.addEventListener("pointerup", () => { dragging = false; });
    slider.addEventListener("input", () => send(Request.playback({ position: flightTime(Number(slider.value)) })));
    speed.addEventListener("change", () => send(Request.playback({ speed: Number(speed.value) })));
    loop.addEventListener("change", () => send(Request.playback({ loop: loop.checked })));

    shortcut([" "], "play or pause the flight", () => { if (state.playback.file) play.click(); }, { shown: "Space" });
    // One frame of the engine's, or with Shift one second; paused where it lands.
    // A variable's slider keeps its own arrows.
    const step = (direction) => (event) => {
        const { file, start, end, position } = state.playback;
        if (!file) return;
        const by = event.shiftKey ? 1 : 1 / (state.rate || 30);
        send(Request.playback({ playing: false, position: flightTime(Math.min(end, Math.max(start, position + direction * by))) }));
    };
    const ownArrows = (target) => target instanceof HTMLInputElement && target.type === "range" && target !== slider;
    shortcut(["ArrowRight"], "the flight one frame on (Shift: one second)", step(1), { shown: "→", yields: ownArrows });
    shortcut(["ArrowLeft"], "the flight one frame back (Shift: one second)", step(-1), { shown: "←", yields: ownArrows });

    listen("playback", () => {
        const playback = state.playback;
        root.hidden = !playback.file;
        if (!playback.file) return;
        play.textContent = playback.playing ? "Pause" : "Play";
        slider.min = playback.start;
        slider.max = playback.end;
        if (!dragging) slider.value = playback.position;
        time.textContent = `${playback.position.toFixed(3)} s of ${playback.start}–${playback.end} s`;
        speed.value = String(playback.speed);
        loop.checked = playback.loop;
        file.textContent = playback.file;
    });
}
