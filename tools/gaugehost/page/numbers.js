// Numbers as the user types them and as the page shows them, the way
// gaugehost's command line takes and prints them.

// A finite number, decimal unless it starts with 0x; null for anything else.
export function parseNumber(text) {
    const trimmed = text.trim();
    if (trimmed === "") return null;
    const value = /^[+-]?0x[0-9a-f]+$/i.test(trimmed) ? Number.parseInt(trimmed, 16)
        : /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(trimmed) ? Number(trimmed) : NaN;
    return Number.isFinite(value) ? value : null;
}

// A whole number 0..0xFFFFFFFF (a token, an event, a flags word); null otherwise.
export function parseWord(text) {
    const value = parseNumber(text);
    return value !== null && Number.isInteger(value) && value >= 0 && value <= 0xFFFFFFFF ? value : null;
}

// 304.8, 16382, -12.5: at most three decimals, no trailing zeros; from 1e9
// up and below 0.0005, four digits and an exponent.
export function shownValue(value) {
    const size = Math.abs(value);
    if (size >= 1e9 || (size > 0 && size < 5e-4)) return value.toExponential(3).replace(/\.?0+e/, "e");
    const text = value.toFixed(3).replace(/\.?0+$/, "");
    return text === "-0" ? "0" : text;
}

export function hex(value) {
    return "0x" + (value >>> 0).toString(16).toUpperCase();
}
