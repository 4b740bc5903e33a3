// The CPU seconds used so far by every process of a Wine prefix, by kind:
// the engine, its module children, the Wine server, winedevice.exe and the
// rest of Wine's own processes. A user's machine pays for all of them, so
// the measuring scripts count them all.
import { readFileSync, readdirSync } from "node:fs";

const ticksPerSecond = 100;

export const kinds = ["engine", "children", "wineserver", "winedevice", "other"];

function kindOf(command) {
    if (command.includes("__serve-module")) return "children";
    if (command.includes("gaugehost") && command.includes(".exe") && !command.includes("wine-run")) return "engine";
    if (command.includes("wineserver")) return "wineserver";
    if (command.includes("winedevice.exe")) return "winedevice";
    return "other";
}

export function prefixCpuSeconds(prefix) {
    const used = Object.fromEntries(kinds.map((kind) => [kind, 0]));
    for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
        try {
            const environment = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
            // The server is started with the prefix in its environment too.
            if (!environment.includes(`WINEPREFIX=${prefix}`)) continue;
            const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
            const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
            used[kindOf(command)] += (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
        } catch {
            // The process has ended, or is not ours to read.
        }
    }
    return used;
}

// The share of one core, in percent, each kind and all of them used while
// `during` ran (and at least `seconds`): { total, engine, children, ... }.
export async function prefixCpuPercent(prefix, seconds, during = async () => {}) {
    const before = prefixCpuSeconds(prefix);
    const started = performance.now();
    await during();
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, seconds * 1000 - (performance.now() - started))));
    const after = prefixCpuSeconds(prefix);
    const spent = (performance.now() - started) / 1000;
    const shares = Object.fromEntries(kinds.map((kind) => [kind, (after[kind] - before[kind]) / spent * 100]));
    return { total: kinds.reduce((sum, kind) => sum + shares[kind], 0), ...shares };
}

export function describeShares(shares) {
    return `${shares.total.toFixed(1)} % of one core (` +
           kinds.map((kind) => `${kind} ${shares[kind].toFixed(1)}`).join(", ") + ")";
}
