// The network page of --html in a real browser: Debian's chromium, driven
// by playwright-core. Run by CTest (tests/browser/CMakeLists.txt) with
// TARVELLO_PROGRAM and TARVELLO_SOURCE set.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { SOURCE, clickAt, dragBy, launch, loadPlaywright, openPage, runProgram, scratchFolder } from "./page_driver.mjs";

const PRIMATES = join(SOURCE, "examples/primates.phy");
const NAMES = join(SOURCE, "tests/data/network/page-names.fasta");

const playwright = await loadPlaywright();
if (playwright === null) {
  console.error("playwright-core or /usr/bin/chromium missing: run npm ci in tests/browser (.ci/run does)");
  process.exit(1);
}
let browser;
before(async () => { browser = await launch(playwright); });
after(async () => { await browser.close(); });

// The circles, dots and links of a picture in the open page: their data
// attributes and geometry.
function pictureParts(page) {
  return page.evaluate(() => {
    const svg = document.querySelector("svg");
    const pick = (selector, names) => Array.from(svg.querySelectorAll(selector), (e) =>
      names.map((name) => e.getAttribute(name)).join("|"));
    return {
      circles: pick(".haplotype, .median, .intermediate",
                    ["class", "data-haplotype", "data-vertex", "data-frequency", "cx", "cy", "r"]),
      links: pick(".link", ["data-link", "data-steps", "d"]),
    };
  });
}

function circleAt(page, number) {
  return page.evaluate((n) => {
    const c = document.querySelector(`.haplotype[data-haplotype="${n}"]`);
    return { x: parseFloat(c.getAttribute("cx")), y: parseFloat(c.getAttribute("cy")) };
  }, number);
}

// The picture's units per screen pixel.
function unitsPerPixel(page) {
  return page.evaluate(() => 1 / document.querySelector("svg").getScreenCTM().a);
}

test("the page opens offline with the circles and links of the picture", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--groups-from-name=_", "--html"]);
  const { page, problems, context } = await openPage(browser, files.page);
  const inPage = await pictureParts(page);
  const picture = await context.newPage();
  await picture.goto(pathToFileURL(files.svg).href);
  const inFile = await pictureParts(picture);
  assert.equal(inPage.circles.length, 5);
  assert.equal(inPage.links.length, 4);
  assert.deepEqual(inPage, inFile);
  assert.deepEqual(problems, []);
  await context.close();
});

// Whether the picture is on the screen: drawn (not held back by the
// style) and of a size.
function pictureShown(page) {
  return page.evaluate(() => {
    const box = document.querySelector("svg").getBoundingClientRect();
    return getComputedStyle(document.getElementById("stage")).contentVisibility === "visible" &&
      box.width > 100 && box.height > 100;
  });
}

test("the picture is on the screen once the page has opened, and at once with scripts off", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--html"]);
  const { page, context } = await openPage(browser, files.page);
  assert.equal(await pictureShown(page), true);
  await context.close();
  const off = await browser.newContext({ javaScriptEnabled: false });
  const still = await off.newPage();
  await still.goto(pathToFileURL(files.page).href);
  assert.equal(await pictureShown(still), true);
  await off.close();
});

test("a drag moves a circle, its links' ends and its label; undo takes it back", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--html"]);
  const { page, problems, context } = await openPage(browser, files.page);
  const before = await circleAt(page, 1);
  const scale = await unitsPerPixel(page);
  await dragBy(page, '.haplotype[data-haplotype="1"]', 80, -50);
  const moved = await circleAt(page, 1);
  assert.ok(Math.abs(moved.x - before.x - 80 * scale) < 0.3, `x ${before.x} -> ${moved.x}`);
  assert.ok(Math.abs(moved.y - before.y + 50 * scale) < 0.3, `y ${before.y} -> ${moved.y}`);
  const ends = await page.evaluate(() => Array.from(document.querySelectorAll(".link"), (link) => {
    const numbers = link.getAttribute("d").match(/-?[\d.]+/g).slice(0, 4).map(Number);
    return { link: link.getAttribute("data-link"), ends: [[numbers[0], numbers[1]], [numbers[2], numbers[3]]] };
  }));
  const ofOne = ends.filter((e) => e.link.split(" ").includes("1"));
  assert.ok(ofOne.length >= 1);
  for (const e of ofOne)
    assert.ok(e.ends.some(([x, y]) => x === moved.x && y === moved.y), `${e.link} does not end at the circle`);
  const label = await page.evaluate(() => {
    const t = Array.from(document.querySelectorAll(".labels text")).find((e) => e.textContent === "1");
    return parseFloat(t.getAttribute("x"));
  });
  assert.equal(label, moved.x);

  await page.click("#undo");
  assert.deepEqual(await circleAt(page, 1), before);
  assert.equal(await page.isDisabled("#undo"), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test("shift-drag selects several circles, which then move together", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--html"]);
  const { page, context } = await openPage(browser, files.page);
  const all = {};
  for (const n of [1, 2, 3, 4, 5]) all[n] = await circleAt(page, n);
  // A box around every circle, drawn from outside the network.
  const corners = await page.evaluate(() => {
    const boxes = Array.from(document.querySelectorAll(".haplotype"), (c) => c.getBoundingClientRect());
    return { left: Math.min(...boxes.map((b) => b.left)) - 4, top: Math.min(...boxes.map((b) => b.top)) - 4,
             right: Math.max(...boxes.map((b) => b.right)) + 4, bottom: Math.max(...boxes.map((b) => b.bottom)) + 4 };
  });
  await page.keyboard.down("Shift");
  await page.mouse.move(corners.left, corners.top);
  await page.mouse.down();
  await page.mouse.move(corners.right, corners.bottom, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up("Shift");
  assert.equal(await page.locator(".haplotype.selected").count(), 5);
  await dragBy(page, '.haplotype[data-haplotype="2"]', 30, 30);
  const dx = (await circleAt(page, 2)).x - all[2].x, dy = (await circleAt(page, 2)).y - all[2].y;
  assert.ok(dx > 0 && dy > 0);
  for (const n of [1, 3, 4, 5]) {
    const now = await circleAt(page, n);
    assert.ok(Math.abs(now.x - all[n].x - dx) < 0.15 && Math.abs(now.y - all[n].y - dy) < 0.15, `circle ${n}`);
  }
  await context.close();
});

test("the panel shows a haplotype's members and counts; a link shows its steps", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--groups-from-name=_", "--html"]);
  const { page, context } = await openPage(browser, files.page);
  await clickAt(page, '.haplotype[data-haplotype="1"]');
  assert.equal(await page.textContent("#panel h2"), "Haplotype 1");
  assert.deepEqual(await page.locator("#panel .members li").allTextContents(), ["Hs_Lyon", "Hs_Turku", "Hs_Oslo"]);
  const counts = await page.locator("#panel .counts tr").allTextContents();
  assert.deepEqual(counts, ["Frequency3", "Counted sequences3", "Hs3"]);
  await clickAt(page, '.haplotype[data-haplotype="3"]');
  assert.deepEqual(await page.locator("#panel .members li").allTextContents(), ["Pt_Gombe", "Pt_Tai"]);
  await page.hover('.link[data-link="1 2"]');
  assert.equal(await page.textContent("#tip"), "1 step between 1 and 2");
  assert.equal(await page.isVisible("#tip"), true);
  await context.close();
});

test("names show as text, never as markup", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, NAMES, ["--groups-from-name=_", "--html"]);
  const { page, problems, context } = await openPage(browser, files.page);
  await clickAt(page, '.haplotype[data-haplotype="1"]');
  assert.deepEqual(await page.locator("#panel .members li").allTextContents(),
                   ["Lyon_<script>alert(1)</script>", "Lyon_a&b"]);
  assert.equal(await page.locator("script").count(), 2);
  await page.fill("#search", "<script>");
  assert.equal(await page.textContent("#search-result"), "haplotype 1");
  assert.deepEqual(problems, []);
  await context.close();
});

test("the search box finds a sequence's haplotype", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--html"]);
  const { page, context } = await openPage(browser, files.page);
  await page.fill("#search", "bossou");
  assert.equal(await page.textContent("#search-result"), "haplotype 4");
  assert.deepEqual(await page.locator(".haplotype.found").evaluateAll((cs) => cs.map((c) => c.dataset.haplotype)), ["4"]);
  await page.fill("#search", "hs_");
  assert.equal(await page.textContent("#search-result"), "haplotypes 1, 2");
  await page.fill("#search", "nowhere");
  assert.equal(await page.textContent("#search-result"), "no sequence found");
  assert.equal(await page.locator(".haplotype.found").count(), 0);
  await context.close();
});

test("the wheel zooms around the pointer and fit shows the whole network", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--html"]);
  const { page, context } = await openPage(browser, files.page);
  const viewBox = () => page.evaluate(() => document.querySelector("svg").getAttribute("viewBox").split(" ").map(Number));
  const [, , width] = await viewBox();
  const box = await page.locator('.haplotype[data-haplotype="3"]').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, -400);
  await page.waitForFunction((w) => Number(document.querySelector("svg").getAttribute("viewBox").split(" ")[2]) < w,
                             width);
  // The point under the pointer stays under it.
  const after = await page.locator('.haplotype[data-haplotype="3"]').boundingBox();
  assert.ok(Math.abs(after.x + after.width / 2 - (box.x + box.width / 2)) < 2);
  await page.click("#fit");
  const inView = await page.evaluate(() => Array.from(document.querySelectorAll(".haplotype"), (c) => {
    const b = c.getBoundingClientRect(), s = document.querySelector("svg").getBoundingClientRect();
    return b.left >= s.left && b.right <= s.right && b.top >= s.top && b.bottom <= s.bottom;
  }));
  assert.deepEqual(inView, [true, true, true, true, true]);
  await context.close();
});

test("a click in the legend dims the haplotypes that hold none of its group", async (t) => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--groups-from-name=_", "--html"]);
  const { page, context } = await openPage(browser, files.page);
  if ((await page.locator('.swatch[data-group="Pt"]').count()) === 0) {
    t.skip("this picture has no legend of groups");
    await context.close();
    return;
  }
  const dimmed = () => page.evaluate(() => Array.from(document.querySelectorAll(".haplotype"))
    .filter((c) => c.closest(".dimmed") !== null || c.classList.contains("dimmed"))
    .map((c) => c.dataset.haplotype));
  await page.click('.swatch[data-group="Pt"]');
  assert.deepEqual(await dimmed(), ["1", "2", "5"]);
  await page.click('.swatch[data-group="Pt"]');
  assert.deepEqual(await dimmed(), []);
  await context.close();
});

// Saves what a button downloads into folder.
async function download(page, button, folder) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  const path = join(folder, file.suggestedFilename());
  await file.saveAs(path);
  return path;
}

test("the downloads hold the moves: a valid SVG, and a layout that the next run keeps", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--groups-from-name=_", "--html"]);
  const { page, context } = await openPage(browser, files.page);
  await dragBy(page, '.haplotype[data-haplotype="4"]', -120, 90);
  await dragBy(page, '.haplotype[data-haplotype="2"]', 40, 120);
  const moved = await pictureParts(page);

  const svgPath = await download(page, "#download-svg", folder);
  assert.match(svgPath, /primates\.phy\.haps\.arranged\.svg$/);
  execFileSync("xmllint", ["--noout", svgPath]);
  const saved = await context.newPage();
  await saved.goto(pathToFileURL(svgPath).href);
  assert.deepEqual(await pictureParts(saved), moved);
  const text = readFileSync(svgPath, "utf8");
  assert.doesNotMatch(text, /class="[^"]*\b(selected|dimmed|found|active|panning|page-selection)\b/);

  const layoutPath = await download(page, "#download-layout", folder);
  const layout = JSON.parse(readFileSync(layoutPath, "utf8"));
  assert.deepEqual(Object.keys(layout.haplotype), ["1", "2", "3", "4", "5"]);
  assert.deepEqual(layout.vertex, {});
  const four = await circleAt(page, 4);
  assert.deepEqual(layout.haplotype["4"], [four.x, four.y]);

  // The next run, from a fresh folder, draws every circle where the page left it.
  const next = scratchFolder();
  writeFileSync(join(next, "layout.json"), readFileSync(layoutPath));
  const again = runProgram(next, PRIMATES, ["--groups-from-name=_", "--layout=layout.json", "--html"]);
  const rerun = await context.newPage();
  await rerun.goto(pathToFileURL(again.svg).href);
  const parts = await pictureParts(rerun);
  assert.deepEqual(parts.circles, moved.circles);
  for (const [n, [x, y]] of Object.entries(layout.haplotype)) {
    const at = await rerun.evaluate((k) => {
      const c = document.querySelector(`.haplotype[data-haplotype="${k}"]`);
      return [Number(c.getAttribute("cx")), Number(c.getAttribute("cy"))];
    }, n);
    assert.deepEqual(at, [x, y], `haplotype ${n}`);
  }
  execFileSync("xmllint", ["--noout", again.svg]);
  await context.close();
});

test("a median-joining page's layout, medians included, given back with --layout puts every vertex where the page left it", async () => {
  const folder = scratchFolder();
  const files = runProgram(folder, PRIMATES, ["--network=mjn", "--html"]);
  const { page, problems, context } = await openPage(browser, files.page);
  assert.equal(await page.locator(".median").count(), 1);
  await dragBy(page, '.median[data-vertex="m1"]', -60, 40);
  await dragBy(page, '.haplotype[data-haplotype="5"]', 30, 70);
  const moved = await pictureParts(page);
  const layoutPath = await download(page, "#download-layout", folder);
  const layout = JSON.parse(readFileSync(layoutPath, "utf8"));
  assert.deepEqual(Object.keys(layout.vertex), ["m1"]);
  const dot = await page.evaluate(() => {
    const c = document.querySelector('.median[data-vertex="m1"]');
    return [Number(c.getAttribute("cx")), Number(c.getAttribute("cy"))];
  });
  assert.deepEqual(layout.vertex.m1, dot);

  const next = scratchFolder();
  writeFileSync(join(next, "layout.json"), readFileSync(layoutPath));
  const again = runProgram(next, PRIMATES, ["--network=mjn", "--layout=layout.json", "--html"]);
  const rerun = await context.newPage();
  await rerun.goto(pathToFileURL(again.page).href);
  assert.deepEqual((await pictureParts(rerun)).circles, moved.circles);
  assert.deepEqual(problems, []);
  await context.close();
});
