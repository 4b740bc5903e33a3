// Starts `gaugehost serve` as a user does (through Wine) and a headless
// Chromium to look at its page. CTest gives the places in the environment.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import readline from "node:readline";

// CTest sets these; run by hand from a built tree, the defaults are the build's own.
export const projectRoot = process.env.PROJECT_ROOT ?? path.resolve(import.meta.dirname, "../../../..");
const build = path.join(projectRoot, "build");
const env = {
    PAGE_TEST_PACKAGES: path.join(build, "tools/gaugehost/page/tests"),
    WINE_RUN: path.join(projectRoot, "cmake/wine-run"),
    WINE_PREFIX: path.join(build, "wine-prefix"),
    GAUGEHOST_EXE: path.join(build, "tools/gaugehost/gaugehost.exe"),
    GAUGEHOST_FIXTURES: path.join(build, "tools/gaugehost/tests/fixtures"),
    ...process.env,
};
const require = createRequire(path.join(env.PAGE_TEST_PACKAGES, "package.json"));
const puppeteer = require("puppeteer-core");

export const winePrefix = env.WINE_PREFIX;

export function distModule(name) {
    return path.join("dist", name);
}

export function fixtureModule(name) {
    return path.relative(projectRoot, path.join(env.GAUGEHOST_FIXTURES, `${name}.gau`));
}

// The engine, started with `args`; resolves once it has printed its address.
export function startServe(args) {
    const child = spawn(env.WINE_RUN, [env.WINE_PREFIX, env.GAUGEHOST_EXE, "serve", ...args],
                        { cwd: projectRoot, stdio: ["ignore", "pipe", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => { errors += chunk; });
    const ended = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
    return new Promise((resolve, reject) => {
        const lines = readline.createInterface({ input: child.stdout });
        lines.once("line", (line) => {
            const address = new URL(line.trim());
            resolve({
                address,
                pid: child.pid,
                token: address.searchParams.get("token"),
                ended,
                // Ctrl-C: the engine stops as at the page's Stop.
                stop: async () => {
                    if (child.exitCode === null) child.kill("SIGINT");
                    await ended;
                },
            });
        });
        child.on("exit", (code) => reject(new Error(`gaugehost serve ended (${code}) before its address: ${errors}`)));
    });
}

export async function startBrowser() {
    const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const { mkdtemp } = await import("node:fs/promises");
    const { tmpdir } = await import("node:os");
    return puppeteer.launch({
        executablePath: env.CHROMIUM ?? "/usr/bin/chromium",
        headless: true,
        args,
        userDataDir: await mkdtemp(path.join(tmpdir(), "gaugehost-page-")),
    });
}

// gaugehost run to its end with `args`, as a user runs it; resolves to its exit status and output.
export function runGaugehost(args) {
    const child = spawn(env.WINE_RUN, [env.WINE_PREFIX, env.GAUGEHOST_EXE, ...args],
                        { cwd: projectRoot, stdio: ["ignore", "pipe", "pipe"] });
    const output = { stdout: [], stderr: [] };
    child.stdout.on("data", (chunk) => output.stdout.push(chunk));
    child.stderr.on("data", (chunk) => output.stderr.push(chunk));
    return new Promise((resolve) => child.on("close", (code) => resolve({
        code, stdout: Buffer.concat(output.stdout), stderr: Buffer.concat(output.stderr).toString() })));
}
