// The network page at 800 haplotypes in headless chromium: how long it takes
// to open, and to answer a drag, beside the time the plain SVG of the same
// run takes to open (the floor: the browser drawing the picture alone);
// then three openings of each under Chrome's tracing, the middle one's
// main-thread time split by phase.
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

// Opening: from the start of the navigation, in the running browser, to
// the end of the first frame drawn after the document is parsed and its
// script has run (DOMContentLoaded, then an animation frame, then the
// first task after that frame's rendering): the whole network on the
// screen and the page answering input.
const MARK_SHOWN = `document.addEventListener("DOMContentLoaded", () => requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { window.__shownAt = performance.now(); };
  channel.port2.postMessage(0);
}));`;

async function openTime(file) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.addInitScript(MARK_SHOWN);
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => window.__shownAt !== undefined);
  const time = await page.evaluate(() => {
    const entry = performance.getEntriesByType("navigation")[0];
    const paint = performance.getEntriesByType("paint").find((p) => p.name === "first-paint");
    return { shown: window.__shownAt, parsed: entry.domContentLoadedEventEnd, load: entry.loadEventEnd,
             firstPaint: paint ? paint.startTime : NaN,
             setup: window.networkPage ? window.networkPage.setupMilliseconds : 0,
             know: window.networkPage && "knowMilliseconds" in window.networkPage
               ? (window.networkPage.vertices, window.networkPage.knowMilliseconds) : 0 };
  });
  return { page, time };
}

// One opening under Chrome's tracing: the renderer's main thread from the
// start of the navigation to the first frame presented after the page's
// script ran, its time split by phase (each phase's own time, without the
// phases it calls): parsing (the HTML parser; an SVG document's XML parser
// is not traced as such), script, style, layout, paint and the rest of the
// frame, and how many frames were painted while the parser was still
// reading (partial pictures).
const PHASES = { ParseHTML: "parse", EvaluateScript: "script", FunctionCall: "script", "v8.compile": "script",
                 UpdateLayoutTree: "style", Layout: "layout", PrePaint: "prepaint", Paint: "paint",
                 Layerize: "layerize", Commit: "commit", HitTest: "hit test" };
async function tracedOpening(file) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", (e) => events.push(...e.value));
  const complete = new Promise((done) => cdp.once("Tracing.tracingComplete", done));
  await cdp.send("Tracing.start", { transferMode: "ReportEvents",
    categories: "devtools.timeline,disabled-by-default-devtools.timeline,loading,blink.user_timing,viz" });
  const url = pathToFileURL(file).href;
  await page.goto(url);
  await page.evaluate(() => new Promise((done) => setTimeout(done, 200)));
  await cdp.send("Tracing.end");
  await complete;
  await page.close();
  // The renderer's main thread is the one that starts the navigation to
  // the file; the document is ready once DOMContentLoaded has run (for the
  // page, after its script).
  const start = events.find((e) => e.name === "navigationStart" && e.args?.data?.documentLoaderURL === url);
  const main = (e) => e.pid === start.pid && e.tid === start.tid;
  // (the last DOMContentLoaded: the blank page's comes first)
  const ready = events.filter((e) => main(e) && e.name === "domContentLoadedEventEnd" && e.ts >= start.ts)
    .sort((a, b) => b.ts - a.ts)[0];
  const scriptEnd = ready.ts;
  const commit = events.filter((e) => main(e) && e.name === "Commit" && e.ts >= scriptEnd).sort((a, b) => a.ts - b.ts)[0];
  const shownAt = events.filter((e) => e.name === "Display::FrameDisplayed" && e.ts >= commit.ts + (commit.dur || 0))
    .sort((a, b) => a.ts - b.ts)[0];
  const end = shownAt ? shownAt.ts : commit.ts + commit.dur;
  const own = {};
  const stack = [];
  const timed = events.filter((e) => main(e) && e.ph === "X" && PHASES[e.name] && e.ts >= start.ts && e.ts < end)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  for (const e of timed) {
    while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
    const phase = PHASES[e.name];
    own[phase] = (own[phase] || 0) + e.dur / 1000;
    if (stack.length) own[PHASES[stack[stack.length - 1].name]] -= e.dur / 1000;
    stack.push(e);
  }
  const paintsBeforeScript = events.filter((e) => main(e) && e.name === "Paint" && e.ph === "X" && e.ts < scriptEnd &&
                                                  e.ts >= start.ts).length;
  return { opened: (end - start.ts) / 1000, scriptEnd: (scriptEnd - start.ts) / 1000, own, paintsBeforeScript };
}

function showTrace(name, t) {
  const phases = Object.entries(t.own).filter(([, v]) => v >= 0.05).sort((a, b) => b[1] - a[1])
    .map(([k, v]) => `${k} ${v.toFixed(1)}`).join(", ");
  console.log(`  traced ${name}: frame presented at ${t.opened.toFixed(1)} ms (parsed, script run, at` +
              ` ${t.scriptEnd.toFixed(1)}), ${t.paintsBeforeScript} paints before; main thread: ${phases}`);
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
// The floor: the same page with its picture emptied (the <svg> element kept,
// its content gone): the tab, the navigation, the toolbar, the data and the
// script, everything the page costs beside the picture itself.
const empty = join(folder, "bench.fasta.haps.empty.html");
writeFileSync(empty, readFileSync(page, "utf8").replace(/(<svg[^>]*>)[\s\S]*?(<\/svg>)/, "$1$2"));
const linkCount = (readFileSync(svg, "utf8").match(/class="link"/g) || []).length;
const opens = [], svgOpens = [], emptyOpens = [], drags = [], parsed = [], svgParsed = [], setups = [], paints = [], knows = [];
let links = 0;
for (let r = 0; r < rounds; r++) {
  const plain = await openTime(svg);
  svgOpens.push(plain.time.shown);
  svgParsed.push(plain.time.parsed);
  await plain.page.close();
  const bare = await openTime(empty);
  emptyOpens.push(bare.time.shown);
  await bare.page.close();
  const opened = await openTime(page);
  opens.push(opened.time.shown);
  parsed.push(opened.time.parsed);
  paints.push(opened.time.firstPaint);
  setups.push(opened.time.setup);
  knows.push(opened.time.know);
  const drag = await dragTimes(opened.page);
  links = drag.links;
  drags.push(median(drag.times), Math.max(...drag.times));
  await opened.page.close();
}
const traces = [];
for (let r = 0; r < 3; r++) traces.push(await tracedOpening(page));
const svgTraces = [];
for (let r = 0; r < 3; r++) svgTraces.push(await tracedOpening(svg));
await browser.close();
const circles = count;
console.log(`network page (${shape}), ${circles} haplotypes, ${linkCount} links, busiest circle ${links} links, ${rounds} rounds,` +
            ` page ${(readFileSync(page).length / 1024).toFixed(0)} KiB, SVG ${(readFileSync(svg).length / 1024).toFixed(0)} KiB`);
console.log(`opened (navigation start to the first frame after parsing and script): page median ${median(opens).toFixed(1)} ms` +
            ` (min ${Math.min(...opens).toFixed(1)}, max ${Math.max(...opens).toFixed(1)}),` +
            ` SVG alone median ${median(svgOpens).toFixed(1)} ms: ratio ${(median(opens) / median(svgOpens)).toFixed(2)};` +
            ` the page without its picture (the floor) median ${median(emptyOpens).toFixed(1)} ms`);
console.log(`parsed (DOMContentLoaded): page median ${median(parsed).toFixed(1)} ms, SVG alone ${median(svgParsed).toFixed(1)} ms;` +
            ` the page's first paint ${median(paints).toFixed(1)} ms; its script setting up: median ${median(setups).toFixed(1)} ms,` +
            ` reading the picture and data at the first use (or when idle): median ${median(knows).toFixed(1)} ms`);
const dragMedians = drags.filter((_, k) => k % 2 === 0), dragMaxima = drags.filter((_, k) => k % 2 === 1);
console.log(`drag, event to next frame: median ${median(dragMedians).toFixed(1)} ms, worst ${Math.max(...dragMaxima).toFixed(1)} ms`);
const middle = (list) => list.slice().sort((a, b) => a.opened - b.opened)[1];
showTrace("page", middle(traces));
showTrace("SVG alone", middle(svgTraces));
