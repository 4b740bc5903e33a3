// A recording of a feed: one packet a line, its arrival in seconds after the
// first packet's, a tab, then the packet's text without its line separator.
// Only short printable ASCII packets are kept, so each is one line here.
import { readFileSync, statSync } from "node:fs";

export const largestPacket = 1024;
export const largestRecording = 4 * 1024 * 1024;

// The packet's line, or undefined when it is not one printable ASCII line.
export function lineOfPacket(bytes) {
    if (bytes.length > largestPacket) return undefined;
    let text = bytes.toString("latin1");
    if (text.endsWith("\n")) text = text.slice(0, -1);
    return /^[\x20-\x7e]*$/.test(text) ? text : undefined;
}

export function recordLine(seconds, line) {
    return `${seconds.toFixed(3)}\t${line}\n`;
}

// [{ seconds, line }] in the file's order; a bad line is refused by number.
export function readRecording(path) {
    if (statSync(path).size > largestRecording) throw new Error(`${path}: larger than ${largestRecording} bytes`);
    const records = [];
    let before = -Infinity;
    readFileSync(path, "latin1").split("\n").forEach((text, i) => {
        if (text === "") return;
        const found = /^(\d+(?:\.\d+)?)\t([\x20-\x7e]*)$/.exec(text);
        if (!found) throw new Error(`${path}:${i + 1}: not "SECONDS<tab>LINE"`);
        const seconds = Number(found[1]);
        if (seconds < before) throw new Error(`${path}:${i + 1}: arrives before the line above`);
        before = seconds;
        records.push({ seconds, line: found[2] });
    });
    if (records.length === 0) throw new Error(`${path}: no packets`);
    return records;
}
