// Turns a recording of the feed (see recording.mjs) into a flight CSV for
// `gaugehost render|serve --flight`: the header from the protocol file's
// chunk names, then each packet's line as it came, on the simulator's own
// seconds. A packet whose time does not come after the one before is left
// out, as a flight's times must increase, and so are those at time 0, which
// FlightGear sends while it loads (at -10000 ft over ground at 0). A packet
// with the wrong number of fields or a field that is not a number is refused
// by its line number.
//   node to_flight.mjs RECORDING [-o FLIGHT.csv]
import { writeFileSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { headerOf, readProtocol } from "./protocol.mjs";
import { readRecording } from "./recording.mjs";

const protocolFile = fileURLToPath(new URL("Protocol/gaugehost.xml", import.meta.url));

function fail(message) {
    console.error(`to_flight: ${message}`);
    process.exit(2);
}

export function flightOf(records, protocol, where) {
    const width = protocol.chunks.length;
    const rows = [headerOf(protocol)];
    let before = 0;
    let dropped = 0;
    records.forEach(({ line }, i) => {
        const fields = line.split(protocol.fieldSeparator);
        if (fields.length !== width) throw new Error(`${where}:${i + 1}: ${fields.length} fields where the protocol has ${width}`);
        if (!fields.every((field) => field !== "" && Number.isFinite(Number(field))))
            throw new Error(`${where}:${i + 1}: a field is not a number`);
        const time = Number(fields[0]);
        if (time <= before) return void ++dropped;
        before = time;
        rows.push(line);
    });
    return { text: `${rows.join("\n")}\n`, dropped };
}

// Run as a command, not imported by a test.
if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    let parsed;
    try {
        parsed = parseArgs({ options: { output: { type: "string", short: "o" } }, allowPositionals: true });
    } catch (error) {
        fail(error.message);
    }
    if (parsed.positionals.length !== 1) fail("give one recording");
    try {
        const recording = parsed.positionals[0];
        const { text, dropped } = flightOf(readRecording(recording), readProtocol(protocolFile), recording);
        if (parsed.values.output) writeFileSync(parsed.values.output, text, { flag: "wx" });
        else process.stdout.write(text);
        if (dropped > 0) console.error(`to_flight: ${dropped} packets left out, their time 0 or not after the one before`);
    } catch (error) {
        fail(error.code === "EEXIST" ? `${parsed.values.output}: exists already` : error.message);
    }
}
