// The README's picture of the network page: the primates example with its
// groups, one circle dragged by a script, the panel of another open.
//   TARVELLO_PROGRAM=build/tarvello TARVELLO_SOURCE=. node tests/browser/screenshot.mjs doc/network-page.png
import { join, resolve } from "node:path";
import { SOURCE, clickAt, dragBy, launch, loadPlaywright, openPage, runProgram, scratchFolder } from "./page_driver.mjs";

const out = resolve(process.argv[2] || "network-page.png");
const playwright = await loadPlaywright();
if (playwright === null) throw new Error("playwright-core or chromium missing: run npm ci in tests/browser");
const browser = await launch(playwright);
const files = runProgram(scratchFolder(), join(SOURCE, "examples/primates.phy"), ["--groups-from-name=_", "--html"]);
const { page } = await openPage(browser, files.page, { width: 900, height: 520 });
await dragBy(page, '.haplotype[data-haplotype="4"]', -60, 70);
await clickAt(page, '.haplotype[data-haplotype="1"]');
await page.screenshot({ path: out });
await browser.close();
console.log("wrote " + out);
