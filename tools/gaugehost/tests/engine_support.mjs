// What the tests of the engine's processes share, without a browser: the
// processes running, waits for what they do, a module rebuilt.
import { randomBytes } from "node:crypto";
import { readdir, readFile } from "node:fs/promises";
import http from "node:http";

// How long a test's own request to the engine may go unanswered: the engine
// answers in milliseconds, and a request it never reads fails in seconds.
export const requestLimitMs = 5000;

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

// `probe()`'s first answer that is not false, asked every `everyMs`; throws
// "no <what> within <seconds> s" once they have passed.
export async function waitFor(what, seconds, probe, everyMs = 50) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
        const answer = await probe();
        if (answer !== false) return answer;
        if (Date.now() > deadline) throw new Error(`no ${what} within ${seconds} s`);
        await new Promise((resolve) => setTimeout(resolve, everyMs));
    }
}

// Whether process `pid` still runs: not ended, nor ended and not yet reaped
// (a process whose parent has gone may wait a while for that).
export async function alive(pid) {
    try {
        // The state follows the name in parentheses, which may hold anything.
        const stat = await readFile(`/proc/${pid}/stat`, "utf8");
        return stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z";
    } catch {
        return false;
    }
}

// Ctrl-C for process `target` (a pid, or minus a process group's id, as a
// terminal gives it to its foreground job), given again each second until
// process `pid` has ended: Wine can miss one that comes while a busy machine
// still sets the program up. Throws after `seconds`.
export async function interruptUntilEnded(pid, what, seconds = 30, target = pid) {
    const deadline = Date.now() + seconds * 1000;
    while (await alive(pid)) {
        if (Date.now() > deadline) throw new Error(`no end of ${what} at Ctrl-C within ${seconds} s`);
        try {
            process.kill(target, "SIGINT");
        } catch {
            // ended meanwhile
        }
        await waitFor(`end of ${what}`, 1, async () => !await alive(pid)).catch(() => {});
    }
}

// The module's bytes as another build of it: the same code, another link time
// in its COFF header (4 bytes at 8 past the PE signature).
export function rebuilt(bytes, stamp) {
    const copy = Buffer.from(bytes);
    copy.writeUInt32LE(stamp, copy.readUInt32LE(0x3c) + 8);
    return copy;
}

// Fails `call` (an http.ClientRequest) when its answer has not come within `ms`.
export function unansweredAfter(call, ms) {
    const timer = setTimeout(() => call.destroy(new Error(`${call.path}: no answer within ${ms / 1000} s`)), ms);
    const done = () => clearTimeout(timer);
    call.on("response", done);
    call.on("upgrade", done);
    call.on("close", done);
}

// The page's socket opened by hand, as a page elsewhere on this machine could
// open it: resolves to the raw connection once the engine has taken the
// upgrade, or rejects with the status it answered instead.
export function openSocket(address, token) {
    return new Promise((resolve, reject) => {
        const call = http.request({
            host: "127.0.0.1", port: address.port, path: `/${token}/socket`, agent: false,
            headers: { Origin: `http://127.0.0.1:${address.port}`, Connection: "Upgrade", Upgrade: "websocket",
                       "Sec-WebSocket-Version": "13", "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==" },
        });
        call.on("upgrade", (response, socket) => resolve(socket));
        call.on("response", (response) => {
            response.resume();
            reject(new Error(`the engine answered ${response.statusCode}`));
        });
        call.on("error", reject);
        unansweredAfter(call, requestLimitMs);
        call.end();
    });
}

// One text message from a client to the engine on `socket`, framed and masked as a browser sends it.
export function sendText(socket, text) {
    const payload = Buffer.from(text);
    const length = payload.length < 126 ? Buffer.from([0x80 | payload.length])
                                        : Buffer.from([0x80 | 126, payload.length >> 8, payload.length & 0xff]);
    const mask = randomBytes(4);
    socket.write(Buffer.concat([Buffer.from([0x81]), length, mask, payload.map((byte, i) => byte ^ mask[i % 4])]));
}

// The engine's report at `address` (its page's URL), as the Report button downloads it.
export function engineReport(address) {
    return new Promise((resolve, reject) => {
        const call = http.get({ host: "127.0.0.1", port: address.port,
                                path: `/${address.searchParams.get("token")}/report.json` }, (response) => {
            let body = "";
            response.on("data", (chunk) => { body += chunk; });
            response.on("end", () => {
                try {
                    resolve(JSON.parse(body));
                } catch (error) {
                    reject(error);
                }
            });
        });
        call.on("error", reject);
        unansweredAfter(call, requestLimitMs);
    });
}
