// What the feed's measuring scripts share: a free UDP port, the five gauges
// served with a feed on it and open on a page, and the recorded take-off
// replayed into it by feed/replay.mjs.
import { spawn } from "node:child_process";
import dgram from "node:dgram";
import path from "node:path";

import { openPanel, projectRoot } from "./serve_support.mjs";
const recording = path.join(projectRoot, "tools/gaugehost/feed/tests/takeoff-phnl.recording");
const replayScript = path.join(projectRoot, "tools/gaugehost/feed/replay.mjs");

// A free UDP port on 127.0.0.1.
export function freePort() {
    const socket = dgram.createSocket("udp4");
    return new Promise((resolve) => socket.bind(0, "127.0.0.1", () => {
        const { port } = socket.address();
        socket.close(() => resolve(port));
    }));
}

// serve with the five gauges fed on a free port, and a laptop-sized page showing them all running.
export async function openFedPanel() {
    const port = await freePort();
    return { port, ...(await openPanel(["--feed", `udp:${port}`])) };
}

// The recorded take-off sent to `port` at `speed` times its own spacing, as a child process.
export function replayRecording(port, speed = 1) {
    return spawn(process.execPath, [replayScript, "--port", String(port), "--speed", String(speed), recording],
                 { stdio: "ignore" });
}
