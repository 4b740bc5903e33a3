// Connects the page to its engine and starts each part of the screen.
import { readFrames, Request } from "./protocol.js";
import { applyFrame, applyReport, listen, setConnected, state } from "./state.js";
import { startPanel } from "./panel.js";
import { startVariables } from "./variables.js";
import { startLog } from "./log.js";
import { startTiming } from "./timing.js";
import { startFlight } from "./flight.js";
import { startFeed } from "./feed.js";
import { startInspector } from "./inspector.js";

const socketUrl = new URL("socket", location.href);
socketUrl.protocol = "ws:";
const socket = new WebSocket(socketUrl);
socket.binaryType = "arraybuffer";

function send(request) {
    if (socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(request));
}

socket.addEventListener("open", () => setConnected(true));
socket.addEventListener("close", () => setConnected(false));
socket.addEventListener("message", (event) => {
    if (typeof event.data === "string") applyReport(JSON.parse(event.data));
    else readFrames(event.data).forEach(applyFrame);
});

const status = document.getElementById("connection");
listen("connection", () => {
    status.textContent = state.stopped ? "stopped" : state.connected ? "connected" : "not connected";
    status.dataset.state = state.stopped ? "stopped" : state.connected ? "connected" : "lost";
});
document.getElementById("stop").addEventListener("click", () => send(Request.stop()));

startPanel(document.getElementById("panel"), send);
startVariables(document.getElementById("variables"), send);
startLog(document.getElementById("log"));
startTiming(document.getElementById("timing"));
startFlight(document.getElementById("flight"), send);
startFeed(document.getElementById("feed"));
startInspector(document.getElementById("inspector"), send);
