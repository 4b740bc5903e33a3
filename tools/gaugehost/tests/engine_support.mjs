// What the tests of the engine's processes share, without a browser: the
// processes running, waits for what they do, a module rebuilt.
import { readdir, readFile } from "node:fs/promises";

// The processes whose command line holds every one of `parts`: [{ pid, commandLine }].
// Wine gives each process the Windows command line it runs.
export async function processesWith(...parts) {
    const found = [];
    for (const entry of await readdir("/proc")) {
        if (!/^\d+$/.test(entry)) continue;
        let commandLine;
        try {
            commandLine = (await readFile(`/proc/${entry}/cmdline`, "latin1")).replaceAll("\0", " ").trim();
        } catch {
            continue;   // it ended meanwhile
        }
        if (parts.every((part) => commandLine.includes(part))) found.push({ pid: Number(entry), commandLine });
    }
    return found;
}

// `probe()`'s first answer that is not false, asked every 50 ms; throws
// "no <what> within <seconds> s" once they have passed.
export async function waitFor(what, seconds, probe) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
        const answer = await probe();
        if (answer !== false) return answer;
        if (Date.now() > deadline) throw new Error(`no ${what} within ${seconds} s`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// The module's bytes as another build of it: the same code, another link time
// in its COFF header (4 bytes at 8 past the PE signature).
export function rebuilt(bytes, stamp) {
    const copy = Buffer.from(bytes);
    copy.writeUInt32LE(stamp, copy.readUInt32LE(0x3c) + 8);
    return copy;
}
