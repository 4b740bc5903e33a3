// Records the packets FlightGear sends to 127.0.0.1:PORT, each with its
// arrival time (see recording.mjs), for at most --seconds after the first
// packet (or --wait seconds with none) and at most 20000 packets.
//   node capture.mjs --port PORT [--seconds 120] [--wait 120] -o FILE
import dgram from "node:dgram";
import { openSync, writeSync, closeSync } from "node:fs";
import { parseArgs } from "node:util";
import { lineOfPacket, recordLine } from "./recording.mjs";

const mostPackets = 20000;

function fail(message) {
    console.error(`capture: ${message}`);
    process.exit(2);
}

function whole(text, what, low, high) {
    const value = Number(text);
    if (!/^\d+$/.test(text ?? "") || value < low || value > high) fail(`${what} must be a whole number from ${low} to ${high}`);
    return value;
}

let options;
try {
    options = parseArgs({
        options: {
            port: { type: "string" },
            seconds: { type: "string", default: "120" },
            wait: { type: "string", default: "120" },
            output: { type: "string", short: "o" },
        },
    }).values;
} catch (error) {
    fail(error.message);
}
const port = whole(options.port, "--port", 1, 65535);
const seconds = whole(options.seconds, "--seconds", 1, 3600);
const wait = whole(options.wait, "--wait", 1, 3600);
if (!options.output) fail("-o FILE names the recording to write");

let file;
try {
    file = openSync(options.output, "wx");   // a fresh file: never through a link or over a recording
} catch (error) {
    fail(`${options.output}: ${error.code === "EEXIST" ? "exists already" : error.message}`);
}
let first;
let kept = 0;
let refused = 0;
const socket = dgram.createSocket("udp4");

function finish(reason) {
    socket.close();
    closeSync(file);
    console.error(`capture: ${kept} packets kept, ${refused} refused; ${reason}`);
    process.exit(kept > 0 ? 0 : 1);
}

socket.on("error", (error) => fail(`127.0.0.1:${port}: ${error.message}`));
socket.on("message", (bytes) => {
    const now = process.hrtime.bigint();
    if (first === undefined) {
        first = now;
        clearTimeout(noPacket);
        console.error(`capture: first packet at ${new Date().toISOString()}`);
        setTimeout(() => finish(`${seconds} s recorded`), seconds * 1000);
    }
    const line = lineOfPacket(bytes);
    if (line === undefined) return void ++refused;
    writeSync(file, recordLine(Number(now - first) / 1e9, line));
    if (++kept === mostPackets) finish(`${mostPackets} packets, the most one recording holds`);
});
const noPacket = setTimeout(() => finish(`no packet within ${wait} s`), wait * 1000);
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => finish(`stopped by ${signal}`));
socket.bind(port, "127.0.0.1", () => console.error(`capture: listening on 127.0.0.1:${port}`));
