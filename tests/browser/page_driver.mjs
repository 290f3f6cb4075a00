// What the browser tests, the screenshot and the bench share: runs of the
// program in a scratch folder and Debian's chromium driven by
// playwright-core (which downloads no browser of its own).
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

export const CHROMIUM = process.env.TARVELLO_CHROMIUM || "/usr/bin/chromium";
export const PROGRAM = resolve(process.env.TARVELLO_PROGRAM || "build/tarvello");
export const SOURCE = resolve(process.env.TARVELLO_SOURCE || ".");

// playwright-core, or null when it is not installed here (npm ci in
// tests/browser) or there is no chromium.
export async function loadPlaywright() {
  if (!existsSync(CHROMIUM)) return null;
  try {
    return await import("playwright-core");
  } catch {
    return null;
  }
}

export function scratchFolder() {
  return mkdtempSync(join(tmpdir(), "tarvello-page-"));
}

// Copies input into folder and runs the program on it; returns the paths
// of the picture and the page.
export function runProgram(folder, input, args) {
  const name = basename(input);
  if (!existsSync(join(folder, name))) copyFileSync(input, join(folder, name));
  execFileSync(PROGRAM, [name, ...args], { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  return { svg: join(folder, name + ".haps.svg"), page: join(folder, name + ".haps.html") };
}

export async function launch(playwright) {
  return playwright.chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox"] });
}

// Opens file in a new page, collecting console errors, page errors and
// every request for anything but the file itself.
export async function openPage(browser, file, viewport = { width: 1000, height: 700 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const page = await context.newPage();
  const problems = [];
  const url = pathToFileURL(file).href;
  page.on("console", (message) => {
    if (message.type() === "error") problems.push("console: " + message.text());
  });
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  page.on("request", (request) => {
    if (request.url() !== url) problems.push("request: " + request.url());
  });
  page.on("dialog", (dialog) => {
    problems.push("dialog: " + dialog.message());
    dialog.dismiss();
  });
  await page.goto(url);
  return { page, problems, context };
}

// Drags the centre of the element matching selector by (dx, dy) screen
// pixels in steps, as a hand would.
export async function dragBy(page, selector, dx, dy) {
  const box = await page.locator(selector).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 8 });
  await page.mouse.up();
}

// A click at the middle of the element, whatever lies over it there (a
// pie's slices lie over its circle).
export async function clickAt(page, selector) {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}
