// Measures reload on rebuild, as the README reports it (a benchmark, not a
// test): from a module file's last write to the new picture on the page.
// The served file is rewritten in turn with the speed tape's and the height
// readout's bytes, whose pictures differ in width, once in one write and once
// in pieces as a linker writing in place does.
//   node tools/gaugehost/page/tests/measure_reload.mjs
import { mkdtemp, open, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { distModule, projectRoot, startBrowser, startServe, zoomTo, stopFromPage } from "./serve_support.mjs";

const rounds = 10;
const zoom = 4;
const builds = await Promise.all(["velmira.gau", "tornsey.gau"].map((name) => readFile(path.join(projectRoot, distModule(name)))));
const widths = [25, 35];    // their pictures' widths

const scratch = await mkdtemp(path.join(tmpdir(), "gaugehost-measure-"));
const module = path.join(scratch, "velmira.gau");
await writeFile(module, builds[0]);
const serve = await startServe([path.relative(projectRoot, module), "--set", "61=1234"]);
const browser = await startBrowser();
const page = await browser.newPage();
await page.goto(serve.address.href);
await page.waitForSelector('canvas[data-gauge="0"]');
await zoomTo(page, zoom);

// Resolves to the wall-clock time the page first shows gauge 0 `width` pixels wide.
const shown = (width) => page.waitForFunction((width) => {
    const canvas = document.querySelector('canvas[data-gauge="0"]');
    return canvas?.style.width === `${width}px` && Date.now();
}, { polling: "raf", timeout: 10000 }, width * zoom).then((handle) => handle.jsonValue());

async function writeWhole(bytes) {
    await writeFile(module, bytes);
}

// In 8 pieces, 25 ms apart, into the same file.
async function writeInPieces(bytes) {
    const file = await open(module, "r+");
    await file.truncate(0);
    const piece = Math.ceil(bytes.length / 8);
    for (let at = 0; at < bytes.length; at += piece) {
        if (at) await new Promise((resolve) => setTimeout(resolve, 25));
        await file.write(bytes, at, Math.min(piece, bytes.length - at), at);
        await file.sync();
    }
    await file.close();
}

const failures = () => page.$$eval("#log li .text", (items) => items.filter((item) => item.textContent.startsWith("reload failed")).length);

await shown(widths[0]);
for (const [what, write] of [["written in one go", writeWhole], ["written in place in 8 pieces over 175 ms", writeInPieces]]) {
    const latencies = [];
    const failedBefore = await failures();
    for (let round = 1; round <= rounds; ++round) {
        const next = round % 2;
        const appears = shown(widths[next]);
        await write(builds[next]);
        const written = Date.now();
        latencies.push((await appears) - written);
    }
    latencies.sort((a, b) => a - b);
    console.log(`${what}: last write to the new picture over ${latencies.length} reloads: ` +
                `best ${latencies[0]} ms, median ${latencies[latencies.length >> 1]} ms, worst ${latencies.at(-1)} ms; ` +
                `loads that failed and were tried again: ${(await failures()) - failedBefore}`);
}

await stopFromPage(page);
await serve.ended;
await browser.close();
await rm(scratch, { recursive: true, force: true });
