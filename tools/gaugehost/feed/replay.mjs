// Sends a recording's packets (see recording.mjs) to 127.0.0.1:PORT again,
// each line with its newline as FlightGear sends it, at their recorded
// spacing (or --speed times faster, 1 to 64), and stops at its end or after
// --seconds of the recording (at most and by default 3600), whichever comes first.
//   node replay.mjs --port PORT [--seconds N] [--speed K] FILE
import dgram from "node:dgram";
import { parseArgs } from "node:util";
import { readRecording } from "./recording.mjs";

function fail(message) {
    console.error(`replay: ${message}`);
    process.exit(2);
}

let parsed;
try {
    parsed = parseArgs({ options: { port: { type: "string" }, seconds: { type: "string" }, speed: { type: "string" } }, allowPositionals: true });
} catch (error) {
    fail(error.message);
}
const { values: options, positionals } = parsed;
const port = Number(options.port);
if (!/^\d+$/.test(options.port ?? "") || port < 1 || port > 65535) fail("--port must be a whole number from 1 to 65535");
const limit = Number(options.seconds ?? 3600);
if (!(limit > 0 && limit <= 3600)) fail("--seconds must be a number above 0 and at most 3600");
const speed = Number(options.speed ?? 1);
if (!(speed >= 1 && speed <= 64)) fail("--speed must be a number from 1 to 64");
if (positionals.length !== 1) fail("give one recording to replay");

let records;
try {
    records = readRecording(positionals[0]);
} catch (error) {
    fail(error.message);
}
const socket = dgram.createSocket("udp4");
const start = performance.now();
let next = 0;
let sent = 0;
let unsent = 0;     // handed to the socket, not yet gone

// Closes the socket once the last packet has gone.
function finish(reason) {
    const close = () => {
        if (unsent > 0) return void setTimeout(close, 10);
        socket.close();
        console.error(`replay: ${sent} packets sent to 127.0.0.1:${port}; ${reason}`);
    };
    close();
}

// Sends every packet now due, then sleeps until the next one is.
function sendDue() {
    const elapsed = (performance.now() - start) / 1000 * speed;
    while (next < records.length && records[next].seconds <= elapsed) {
        if (records[next].seconds > limit) return finish(`${limit} s sent`);
        ++unsent;
        socket.send(`${records[next++].line}\n`, port, "127.0.0.1", () => --unsent);
        ++sent;
    }
    if (next === records.length) return finish("the recording's end");
    const due = Math.min(records[next].seconds, limit);
    if (elapsed >= limit) return finish(`${limit} s sent`);
    setTimeout(sendDue, Math.max(0, (due - elapsed) * 1000 / speed));
}
socket.on("error", (error) => fail(`127.0.0.1:${port}: ${error.message}`));
sendDue();
