// The network page at 800 haplotypes in headless chromium: how long it takes
// to open, and to answer a drag, beside the time the plain SVG of the same
// run takes to open (the floor: the browser drawing the picture alone).
//
//   (cd tests/browser && npm ci)
//   node bench/network_page.mjs [build/tarvello] [haplotypes] [rounds] [tree|ties]
//
// The alignment: 1000 sites, each sequence an earlier one changed at a few
// sites, so that every sequence is its own haplotype.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch, loadPlaywright, scratchFolder } from "../tests/browser/page_driver.mjs";

const program = resolve(process.argv[2] || "build/tarvello");
const count = Number(process.argv[3] || 800);
const rounds = Number(process.argv[4] || 7);
// "tree": each sequence one to six substitutions from an earlier one, few
// ties; "ties": one to three from an earlier one or the root, so that many
// pairs are equally far and the network holds thousands of links.
const shape = process.argv[5] || "tree";
const SITES = 1000;

// A small fixed generator, so that every run measures the same network.
let seed = 12345;
function random(n) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return Math.floor((seed / 2147483648) * n);
}
const rows = [];
let root = "";
for (let s = 0; s < SITES; s++) root += "ACGT"[random(4)];
const seen = new Set([root]);
while (rows.length < count) {
  const ties = shape === "ties";
  const parent = rows.length === 0 || (ties && random(5) === 0) ? root : rows[random(rows.length)];
  const codes = parent.split("");
  for (let k = 1 + random(ties ? 3 : 6); k > 0; k--) codes[random(SITES)] = "ACGT"[random(4)];
  const row = codes.join("");
  if (seen.has(row)) continue;
  seen.add(row);
  rows.push(row);
}
const folder = scratchFolder();
writeFileSync(join(folder, "bench.fasta"), rows.map((r, k) => `>s${k + 1}_g${k % 6}\n${r}\n`).join(""));
execFileSync(program, ["bench.fasta", "--groups-from-name=_,2", "--html"], { cwd: folder, stdio: "ignore" });

const playwright = await loadPlaywright();
if (playwright === null) throw new Error("playwright-core or chromium missing: run npm ci in tests/browser");
const browser = await launch(playwright);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// From the start of the navigation to the end of the load event: the
// page parsed, its script run, the first layout done.
async function openTime(file) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(pathToFileURL(file).href);
  // One frame drawn after the load.
  const time = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => {
    const entry = performance.getEntriesByType("navigation")[0];
    done({ load: entry.loadEventEnd, frame: performance.now(),
           setup: window.networkPage ? window.networkPage.setupMilliseconds : 0 });
  })));
  return { page, time };
}

// A drag of the busiest circle: pointerdown, then moves; each move timed
// from the event to the next frame drawn with the circle moved.
async function dragTimes(page) {
  return page.evaluate(async () => {
    const vertices = Object.values(window.networkPage.vertices);
    const busiest = vertices.reduce((a, b) => (b.links.length > a.links.length ? b : a));
    const box = busiest.circle.getBoundingClientRect();
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    const svg = document.querySelector("svg");
    const fire = (type, px, py) => busiest.circle.dispatchEvent(new PointerEvent(type, {
      bubbles: true, clientX: px, clientY: py, button: 0, buttons: 1, pointerId: 1, isPrimary: true }));
    fire("pointerdown", x, y);
    const times = [];
    for (let k = 1; k <= 20; k++) {
      const start = performance.now();
      svg.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, clientX: x + 3 * k, clientY: y + 2 * k,
                                                           buttons: 1, pointerId: 1, isPrimary: true }));
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      times.push(performance.now() - start);
    }
    svg.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, clientX: x + 60, clientY: y + 40, pointerId: 1 }));
    return { links: busiest.links.length, times };
  });
}

const page = join(folder, "bench.fasta.haps.html"), svg = join(folder, "bench.fasta.haps.svg");
const linkCount = (readFileSync(svg, "utf8").match(/class="link"/g) || []).length;
const opens = [], svgOpens = [], drags = [], loads = [], svgLoads = [], setups = [];
let links = 0;
for (let r = 0; r < rounds; r++) {
  const plain = await openTime(svg);
  svgOpens.push(plain.time.frame);
  svgLoads.push(plain.time.load);
  await plain.page.close();
  const opened = await openTime(page);
  opens.push(opened.time.frame);
  loads.push(opened.time.load);
  setups.push(opened.time.setup);
  const drag = await dragTimes(opened.page);
  links = drag.links;
  drags.push(median(drag.times), Math.max(...drag.times));
  await opened.page.close();
}
await browser.close();
const circles = count;
console.log(`network page (${shape}), ${circles} haplotypes, ${linkCount} links, busiest circle ${links} links, ${rounds} rounds`);
console.log(`open to first frame: page median ${median(opens).toFixed(1)} ms (max ${Math.max(...opens).toFixed(1)}),` +
            ` SVG alone median ${median(svgOpens).toFixed(1)} ms: ratio ${(median(opens) / median(svgOpens)).toFixed(2)}`);
console.log(`navigation to load event: page median ${median(loads).toFixed(1)} ms, SVG alone ${median(svgLoads).toFixed(1)} ms;` +
            ` the page's script setting up: median ${median(setups).toFixed(1)} ms`);
const dragMedians = drags.filter((_, k) => k % 2 === 0), dragMaxima = drags.filter((_, k) => k % 2 === 1);
console.log(`drag, event to next frame: median ${median(dragMedians).toFixed(1)} ms, worst ${Math.max(...dragMaxima).toFixed(1)} ms`);
