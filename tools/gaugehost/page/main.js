// Connects the page to its engine and starts each part of the screen.
import { readFrames, Request } from "./protocol.js";
import { applyFrame, applyReport, listen, setConnected, state } from "./state.js";
import { addTab, startPanes, toggleBelow, toggleSide } from "./panes.js";
import { shortcut, startShortcuts } from "./shortcuts.js";
import { startPanel } from "./panel.js";
import { startVariables } from "./variables.js";
import { startLog } from "./log.js";
import { startTiming } from "./timing.js";
import { startFlight } from "./flight.js";
import { startFeed } from "./feed.js";
import { startStopped } from "./stopped.js";
import { startInspector } from "./inspector.js";
import { startPlots } from "./plots.js";
import { startTheme } from "./theme.js";
import { forgetHeld, keepHeld, showHeld } from "./kept.js";

const socketUrl = new URL("socket", location.href);
socketUrl.protocol = "ws:";
const socket = new WebSocket(socketUrl);
socket.binaryType = "arraybuffer";

function send(request) {
    if (socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(request));
}

let opened = false;
socket.addEventListener("open", () => { opened = true; forgetHeld(); setConnected(true); });
// A page that never reached the engine shows what it held before a reload, if anything.
socket.addEventListener("close", () => { if (!opened) showHeld(); setConnected(false); });
// Once the engine has gone, what the page holds is kept for a reload, its files by the service worker.
listen("connection", () => { if (opened && state.gauges.length && (state.stopped || !state.connected)) keepHeld(); });
navigator.serviceWorker?.register("sw.js").then(() => navigator.serviceWorker.ready).then((registration) =>
    registration.active?.postMessage([location.href, ...performance.getEntriesByType("resource").map((entry) => entry.name)]))
    .catch(() => { /* no worker: a reload after Stop finds no page */ });
socket.addEventListener("message", (event) => {
    if (typeof event.data === "string") applyReport(JSON.parse(event.data));
    else readFrames(event.data).forEach(applyFrame);
});

const status = document.getElementById("connection");
listen("connection", () => {
    status.textContent = state.stopped ? "stopped" : state.connected ? "connected" : "not connected";
    status.dataset.state = state.stopped ? "stopped" : state.connected ? "connected" : "lost";
});
// Stop asks first.
const stopConfirm = document.getElementById("stop-confirm");
document.getElementById("stop").addEventListener("click", () => { stopConfirm.returnValue = ""; stopConfirm.showModal(); });
stopConfirm.addEventListener("close", () => { if (stopConfirm.returnValue === "stop") send(Request.stop()); });
startTheme(document.getElementById("theme-toggle"));

startShortcuts();
startPanes();
shortcut(["v"], "show or hide the variables", toggleSide);
shortcut(["b"], "show or hide the activity and timing", toggleBelow);
const section = (id, label) => Object.assign(document.createElement("section"), { id, ariaLabel: label });
startPanel(document.getElementById("panel"), document.getElementById("details"), send);
startVariables(document.getElementById("variables"), send);
const log = section("log", "Activity log"), timing = section("timing", "Timing");
addTab("Activity", log, "Every call between host and module that is not made every frame, newest on top");
addTab("Timing", timing, "Each gauge's routines, callbacks and handlers: calls, mean and worst time");
startLog(log);
startTiming(timing);
startFlight(document.getElementById("flight"), send);
startFeed(document.getElementById("feed"));
startStopped();
startInspector(send);
const plots = section("plots", "Plots");
addTab("Plots", plots, "The plotted variables over the last 30 s, the flight's curves, each gauge's frame time");
startPlots(plots, send);
