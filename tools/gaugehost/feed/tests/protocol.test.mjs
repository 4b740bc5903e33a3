// The shipped protocol file gives the flight CSV's columns in order with the
// conversions to the host's scales, and the recorded take-off (made with it)
// reads back as those columns with values that fit those scales.
import assert from "node:assert/strict";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { headerOf, parseProtocol, readProtocol } from "../protocol.mjs";
import { readRecording } from "../recording.mjs";
import { flightOf } from "../to_flight.mjs";

const feed = fileURLToPath(new URL("..", import.meta.url));
const protocol = readProtocol(`${feed}Protocol/gaugehost.xml`);
const recordingFile = `${feed}tests/takeoff-phnl.recording`;

test("the protocol's columns, their properties and conversions", () => {
    assert.equal(headerOf(protocol), "time,61,73,2,329");
    assert.equal(protocol.lineSeparator, "newline");
    assert.equal(protocol.fieldSeparator, ",");
    const expected = [
        ["time", "/sim/time/elapsed-sec", 1],
        ["61", "/velocities/airspeed-kt", 1],          // knots, unchanged
        ["73", "/position/altitude-ft", 0.3048],       // feet to metres
        ["2", "/position/ground-elev-m", 256],         // metres to 1/256 metre
        ["329", "/surface-positions/flap-pos-norm", 16383],
    ];
    assert.deepEqual(protocol.chunks.map((chunk) => [chunk.name, chunk.node, chunk.factor]), expected);
    for (const chunk of protocol.chunks) {
        assert.equal(chunk.offset, 0, chunk.name);
        assert.equal(chunk.type, "float", chunk.name);
    }
});

test("protocol files that name no columns are refused", () => {
    const cases = [
        ["<PropertyList/>", /no <output>/],
        ["<generic><output></output></generic>", /has no <chunk>/],
        ["<output><chunk><node>/a</node></chunk></output>", /chunk 1 has no <name>/],
        ["<output><chunk><name>61</name></chunk></output>", /chunk 1 \(61\) has no <node>/],
        ["<output><chunk><name>61</name><node>/a</node><factor>x</factor></chunk></output>", /<factor>: "x" is not a number/],
        ["<output><!-- <chunk><name>61</name><node>/a</node></chunk> --></output>", /has no <chunk>/],
    ];
    for (const [text, message] of cases) assert.throws(() => parseProtocol(text), message, text);
});

test("the recorded take-off reads as the protocol's columns on the host's scales", () => {
    const records = readRecording(recordingFile);
    const { text } = flightOf(records, protocol, recordingFile);
    const rows = text.trim().split("\n").slice(1).map((row) => row.split(",").map(Number));
    assert.ok(rows.length > 2000, `${rows.length} rows`);
    const metresOverGround = ([, , height, ground]) => height - ground / 256;
    // On the runway, before the throttle opens: standing, the flaps at the
    // first detent (10°, 5459 on the selector's scale), a metre or two up.
    const [standing] = rows;
    assert.ok(standing[1] < 5, `airspeed ${standing[1]}`);
    assert.ok(metresOverGround(standing) > 0 && metresOverGround(standing) < 3, `${metresOverGround(standing)} m`);
    assert.ok(rows.some((row) => Math.abs(row[4] - 5459) < 30), "no row with the flaps at 10°");
    // The end: climbing, well above 300 ft, the flaps up.
    const last = rows.at(-1);
    assert.ok(metresOverGround(last) * 3.28084 > 500, `${metresOverGround(last) * 3.28084} ft`);
    assert.ok(last[1] > 60 && last[1] < 120, `airspeed ${last[1]}`);
    assert.equal(last[4], 0);
});

test("a recording becomes a flight: loading packets left out, bad packets refused by line", () => {
    const flight = (...lines) => flightOf(lines.map((line, i) => ({ seconds: i, line })), protocol, "r").text;
    assert.equal(
        flight("0.000,0.00,-3047.70,0,0", "0.000,0.00,-3047.70,0,0", "0.308,0.00,6.67,1362,0", "0.308,1,6.67,1362,0", "0.700,3.02,6.67,1362,0"),
        "time,61,73,2,329\n0.308,0.00,6.67,1362,0\n0.700,3.02,6.67,1362,0\n",
    );
    assert.throws(() => flight("0.3,1,2,3"), /^Error: r:1: 4 fields where the protocol has 5$/);
    assert.throws(() => flight("0.3,1,2,3,4", "0.4,1,,3,4"), /^Error: r:2: a field is not a number$/);
    assert.throws(() => flight("0.3,1,2,3,nan"), /r:1: a field is not a number/);
});
