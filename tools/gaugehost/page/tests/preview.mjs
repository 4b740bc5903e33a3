// Screenshots of the serve page for dist/preview/: serve.png at a laptop's
// size (1600x1000) and serve-tablet.png at a tablet's (1024x768), each the
// example panel 61.5 s into the take-off, as the page first shows it. Run by the build:
//   node preview.mjs OUTPUT_FOLDER
import { mkdir } from "node:fs/promises";
import path from "node:path";

import { allRunning, startBrowser, startServe } from "./serve_support.mjs";

const folder = process.argv[2];
if (!folder) {
    console.error("usage: node preview.mjs OUTPUT_FOLDER");
    process.exit(2);
}
const shots = [["serve.png", 1600, 1000], ["serve-tablet.png", 1024, 768]];

await mkdir(folder, { recursive: true });
const serve = await startServe(["--layout", path.join("dist", "panel.json"), "--flight", path.join("examples", "takeoff.csv")]);
const browser = await startBrowser();
try {
    const page = await browser.newPage();
    for (const [name, width, height] of shots) {
        await page.setViewport({ width, height, deviceScaleFactor: 1 });
        await page.goto(serve.address.href);
        await allRunning(page, 5);
        await page.evaluate(() => {
            const slider = document.getElementById("flight-time");
            slider.value = 61.5;
            slider.dispatchEvent(new Event("input"));
        });
        await page.waitForFunction(() => document.getElementById("flight-position").textContent.startsWith("61.500 s"));
        // The frames at the new position: every canvas drawn since the move.
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
        await page.screenshot({ path: path.join(folder, name) });
    }
} finally {
    await browser.close();
    await serve.stop();
}
