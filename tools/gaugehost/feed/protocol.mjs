// Reads the column order and conversions out of a generic protocol file
// (Protocol/gaugehost.xml): the output's chunks in order, each with its
// name (the column's heading: "time", then a variable's token), property,
// type, format, factor and offset, and the separators. Only the plain
// elements that file uses are read; comments are dropped first.
import { readFileSync, statSync } from "node:fs";

const largestProtocol = 64 * 1024;

// The text of the first <tag>...</tag> inside `xml`, trimmed, or undefined.
function element(xml, tag) {
    const found = new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`).exec(xml);
    return found ? found[1].trim() : undefined;
}

function number(text, what) {
    if (text === undefined) return undefined;
    const value = Number(text);
    if (text === "" || !Number.isFinite(value)) throw new Error(`${what}: ${JSON.stringify(text.slice(0, 40))} is not a number`);
    return value;
}

// { lineSeparator, fieldSeparator, chunks: [{ name, node, type, format, factor, offset }] }
export function parseProtocol(text, where = "protocol") {
    const output = element(text.replace(/<!--[\s\S]*?-->/g, ""), "output");
    if (output === undefined) throw new Error(`${where}: no <output> in <generic>`);
    const chunks = [...output.matchAll(/<chunk>([\s\S]*?)<\/chunk>/g)].map(([, chunk], i) => {
        const what = `${where}: chunk ${i + 1}`;
        const name = element(chunk, "name");
        const node = element(chunk, "node");
        if (!name) throw new Error(`${what} has no <name>`);
        if (!node) throw new Error(`${what} (${name}) has no <node>`);
        return {
            name,
            node,
            type: element(chunk, "type") ?? "int",
            format: element(chunk, "format"),
            factor: number(element(chunk, "factor"), `${what} (${name}) <factor>`) ?? 1,
            offset: number(element(chunk, "offset"), `${what} (${name}) <offset>`) ?? 0,
        };
    });
    if (chunks.length === 0) throw new Error(`${where}: <output> has no <chunk>`);
    return {
        lineSeparator: element(output, "line_separator"),
        fieldSeparator: element(output, "var_separator"),
        chunks,
    };
}

export function readProtocol(path) {
    if (statSync(path).size > largestProtocol) throw new Error(`${path}: larger than ${largestProtocol} bytes`);
    return parseProtocol(readFileSync(path, "utf8"), path);
}

// The flight CSV header the protocol's packets fill: "time,61,73,2,329".
export function headerOf(protocol) {
    return protocol.chunks.map((chunk) => chunk.name).join(",");
}
