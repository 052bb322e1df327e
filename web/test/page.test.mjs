// The page in a real browser (Debian's chromium, headless, over the DevTools
// protocol), served from 127.0.0.1 or opened from file:// as PAKSHOW_SERVE
// says. Every look at the screen reads the canvas's pixels and compares them
// cell for cell with the cells expected, drawn through the glyph table the
// build made in the PC's palette; timings come from the page's own frame
// timestamps.
//
// Environment: PAKSHOW_PAGE (the page folder), PAKSHOW_PACK (the pack it was
// built for), PAKSHOW_GLYPH_TABLE (the glyph table's source in the build tree),
// PAKGEN and PAKCAT (the native tools, for the catalogue and the pictures'
// cells), PAKSHOW_SERVE (http or file), PAKSHOW_CHROMIUM (optional).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set`);
  return v;
};
const PAGE = env("PAKSHOW_PAGE");
const PACK = env("PAKSHOW_PACK");
const SERVE = process.env.PAKSHOW_SERVE || "http";
const COLS = 80, ROWS = 25, CW = 9, CH = 16, W = COLS * CW, H = ROWS * CH;
const BLINK_PHASE_MS = 267;  // the PC's: about two blink cycles a second

// ---- what the screen should show ---------------------------------------------

// The PC's sixteen colours, as a person who never saw this code writes them.
const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// The 9x16 glyphs from the table mkglyphs wrote: 256 codes of 16 rows, each
// row a number whose bit 8 is the leftmost dot.
function readGlyphs(file) {
  const src = fs.readFileSync(file, "utf8");
  const start = src.indexOf("vga9 = {9, {");
  assert.ok(start >= 0, `no 9-dot table in ${file}`);
  const rows = [];
  for (const line of src.slice(start).split("\n").slice(1)) {
    const m = line.match(/^\s*\{([^}]*)\},\s*\/\/ 0x/);
    if (!m) break;
    rows.push(m[1].split(",").map((s) => parseInt(s, 16)));
  }
  assert.equal(rows.length, 256, "glyph table rows");
  return rows;
}
const GLYPHS = readGlyphs(env("PAKSHOW_GLYPH_TABLE"));

// A cell as palette indices, 9x16, at one blink phase (the hidden half of
// a blinking cell is its background alone).
const cellCache = new Map();
function cellPixels(ch, attr, lit) {
  const hidden = (attr & 0x80) !== 0 && !lit;
  const key = (hidden ? 0x20 : ch) | (attr & 0x7f) << 8;
  let p = cellCache.get(key);
  if (p) return p;
  p = new Uint8Array(CW * CH);
  const fg = attr & 15, bg = (attr >> 4) & 7, g = GLYPHS[hidden ? 0x20 : ch];
  for (let y = 0; y < CH; ++y)
    for (let x = 0; x < CW; ++x) p[y * CW + x] = (g[y] >> (CW - 1 - x)) & 1 ? fg : bg;
  cellCache.set(key, p);
  return p;
}

// Whether the screen's cell (col, row) looks like (ch, attr) at that phase.
function cellMatches(px, col, row, ch, attr, lit) {
  const want = cellPixels(ch, attr, lit);
  for (let y = 0; y < CH; ++y) {
    const base = (row * CH + y) * W + col * CW;
    for (let x = 0; x < CW; ++x) if (px[base + x] !== want[y * CW + x]) return false;
  }
  return true;
}

// Cells that differ from `cells` (row-major [ch, attr] pairs) at the phase
// that fits best; both phases are tried, as a look can fall on either.
function differences(px, cells) {
  let best = null;
  for (const lit of [true, false]) {
    const bad = [];
    for (let i = 0; i < COLS * ROWS; ++i) {
      const [ch, attr] = cells[i];
      if (!cellMatches(px, i % COLS, Math.floor(i / COLS), ch, attr, lit)) bad.push(i);
    }
    if (!best || bad.length < best.bad.length) best = { lit, bad };
  }
  return best;
}

function describe(d, cells) {
  return d.bad.slice(0, 6).map((i) => `(${i % COLS},${Math.floor(i / COLS)}) ` +
      `want ${cells[i][0].toString(16)}/${cells[i][1].toString(16)}`).join(", ") +
    (d.bad.length > 6 ? ` and ${d.bad.length - 6} more` : "");
}

// How many of the cells change their look as the blink turns.
const visiblyBlinking = (cells) =>
  cells.filter(([ch, attr]) => attr & 0x80 && !cellPixels(ch, attr, true).every((v, i) => v === cellPixels(ch, attr, false)[i])).length;

const MENU_IMAGE = fs.readFileSync(path.join(PACK, "MENU.BIN")).subarray(0, 4000);

// (name, author, description, file) as PC bytes, the rows pakgen makes.
const CATALOGUE = execFileSync(env("PAKGEN"), ["--check", PACK])
  .toString("latin1").split("\n").filter((l) => l.includes("|"))
  .map((l) => l.split("|").map((f) => Buffer.from(f, "latin1")));

// The menu with entry `num` selected: the image, the nine-row window of
// names (the selected one bright white on row 16, the rest dark grey) and
// its author and description in bright white.
function menuCells(num) {
  const cells = [];
  for (let i = 0; i < COLS * ROWS; ++i) cells.push([MENU_IMAGE[2 * i], MENU_IMAGE[2 * i + 1]]);
  const put = (x, y, bytes, attr) => bytes.forEach((b, k) => { cells[y * COLS + x + k] = [b, attr]; });
  for (let k = -4; k <= 4; ++k) {
    const e = CATALOGUE[num + k];
    put(7, 16 + k, e ? e[0] : Buffer.alloc(12, 0x20), k === 0 ? 0x0f : 0x08);
  }
  put(46, 14, CATALOGUE[num][1], 0x0f);
  put(46, 15, CATALOGUE[num][2], 0x0f);
  return cells;
}

// A picture's 250 lines of [ch, attr], and its MAXY, as the loader makes them.
function pictureLines(entry) {
  const out = execFileSync(env("PAKCAT"), ["--cells", path.join(PACK, CATALOGUE[entry][3].toString("latin1"))])
    .toString("ascii").split("\n");
  const maxy = parseInt(out[0].split(" ")[1], 10);
  const lines = out.slice(1, 251).map((l) => {
    const row = [];
    for (let i = 0; i < 320; i += 4) row.push([parseInt(l.slice(i + 2, i + 4), 16), parseInt(l.slice(i, i + 2), 16)]);
    return row;
  });
  return { maxy, lines };
}
const windowCells = (pic, top) => pic.lines.slice(top, top + ROWS).flat();

// Which 25 lines of the picture the screen shows (the first line's index),
// or -1.
function shownTop(px, pic) {
  for (let top = 0; top + ROWS <= pic.lines.length; ++top) {
    let ok = true;
    for (let col = 0; col < COLS && ok; ++col) {
      const [ch, attr] = pic.lines[top][col];
      ok = cellMatches(px, col, 0, ch, attr, true) || cellMatches(px, col, 0, ch, attr, false);
    }
    if (ok && differences(px, windowCells(pic, top)).bad.length === 0) return top;
  }
  return -1;
}

// ---- the browser -----------------------------------------------------------

let browser, server, url;

before(async () => {
  if (SERVE === "http") {
    server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
      const file = path.join(PAGE, path.normalize(name));
      if (!file.startsWith(PAGE) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        res.writeHead(404).end();
        return;
      }
      const type = file.endsWith(".html") ? "text/html; charset=utf-8" : "text/javascript";
      res.writeHead(200, { "Content-Type": type }).end(fs.readFileSync(file));
    });
    await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
    url = `http://127.0.0.1:${server.address().port}/`;
  } else {
    url = pathToFileURL(path.join(PAGE, "index.html")).href;
  }
  const args = ["--disable-gpu", "--mute-audio", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({
    executablePath: process.env.PAKSHOW_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A fresh tab on the page, its canvas readable as palette indices.
async function open({ width = 1000, height = 600, scale = 1, touch = false } = {}) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch });
  await page.evaluateOnNewDocument((palette) => {
    window.__palette = new Map(palette.map((c, i) => [c, i]));
  }, PALETTE);
  await page.goto(url, { waitUntil: "load" });
  page.requests = requests;
  page.errors = errors;
  return page;
}

// The canvas as palette indices (255 for a colour outside the palette),
// with the page's frame log at that same moment.
async function look(page) {
  const r = await page.evaluate(() => {
    const t0 = performance.now();
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const out = new Uint8Array(d.length / 4);
    for (let i = 0, j = 0; i < out.length; ++i, j += 4) {
      const v = window.__palette.get(d[j] << 16 | d[j + 1] << 8 | d[j + 2]);
      out[i] = v === undefined ? 255 : v;
    }
    let s = "";
    for (let i = 0; i < out.length; i += 8192) s += String.fromCharCode.apply(null, out.subarray(i, i + 8192));
    const log = window.pakshowPage;
    return { px: btoa(s), w: c.width, h: c.height, frames: log.frames.length,
             presents: log.frames.filter((f) => !f.blink).length, t0, t: performance.now(),
             starts: log.starts, ended: log.ended };
  });
  assert.equal(r.w, W);
  assert.equal(r.h, H);
  r.px = Buffer.from(r.px, "base64");
  return r;
}

// Looks until the screen shows `cells`, or fails naming what differs.
async function until(page, cells, what, timeout = 5000) {
  const t0 = Date.now();
  for (;;) {
    const l = await look(page);
    const d = differences(l.px, cells);
    if (d.bad.length === 0) return l;
    if (Date.now() - t0 > timeout) assert.fail(`${what}: ${d.bad.length} cells differ: ${describe(d, cells)}`);
    await new Promise((ok) => setTimeout(ok, 5));
  }
}

const frames = (page, from = 0) => page.evaluate((n) => window.pakshowPage.frames.slice(n), from);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// What a time series says: the intervals between successive stamps.
const intervals = (ts) => ts.slice(1).map((t, i) => t - ts[i]);
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The mean of the middle 80 %: a hiccup of a busy machine is not the page's.
const trimmedMean = (xs) => {
  const s = [...xs].sort((a, b) => a - b), k = Math.floor(s.length / 10);
  return mean(s.slice(k, s.length - k));
};

function figure(text) {
  process.stderr.write(`[${SERVE}] ${text}\n`);
}

// ---- the checks ------------------------------------------------------------

test("the first screen is the menu, shown at once; the page asks nothing of the network", async () => {
  const page = await open();
  const l = await until(page, menuCells(0), "first screen");
  const first = await page.evaluate(() => window.pakshowPage.firstFrame);
  figure(`load to first full menu frame: ${first.toFixed(0)} ms`);
  assert.ok(first > 0 && first < 5000, `first frame at ${first} ms`);
  // Every frame until this look showed the menu: the first one was full.
  const log = await frames(page);
  assert.equal(log[0].cells, COLS * ROWS, "the first frame paints every cell");
  assert.ok(l.frames >= 1);
  const folder = url.replace(/[^/]*$/, "");
  const foreign = page.requests.filter((u) => !u.startsWith(folder) && !u.startsWith("data:"));
  assert.deepEqual(foreign, [], "requests beyond the page");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("keys walk the list and the fields follow", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  // (key, entry selected after it)
  const walk = [["ArrowDown", 1], ["ArrowDown", 2], ["End", 26], ["ArrowUp", 25], ["PageUp", 16],
                ["PageDown", 25], ["PageDown", 26], ["Home", 0], ["ArrowUp", 0], ["PageDown", 9],
                ["P", 10], ["p", 10], ["O", 26], ["G", 0]];
  for (const [key, num] of walk) {
    await page.keyboard.press(key);
    await until(page, menuCells(num), `after ${key}, entry ${num}`);
  }
  await page.close();
});

test("the program's keys are the page's; the browser keeps its own", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  // Seen after the page's own handler: whether it kept the browser from
  // acting on the key.
  await page.evaluate(() => {
    window.__kept = [];
    window.addEventListener("keydown", (e) => window.__kept.push([e.key, e.defaultPrevented]));
  });
  // (keys held and pressed, whether the page takes it from the browser)
  const cases = [[["ArrowDown"], true], [["Tab"], true], [["F1"], true], [["Alt", "KeyX"], true],
                 [["F12"], false], [["F11"], false], [["Control", "KeyR"], false], [["Meta", "KeyC"], false],
                 [["Control", "ArrowUp"], false]];
  for (const [keys, taken] of cases) {
    await page.evaluate(() => { window.__kept.length = 0; });
    for (const k of keys) await page.keyboard.down(k);
    for (const k of [...keys].reverse()) await page.keyboard.up(k);
    const kept = await page.evaluate(() => window.__kept);
    const last = kept[kept.length - 1];
    assert.ok(last, `${keys.join("+")}: a keydown`);
    assert.equal(last[1], taken, `${keys.join("+")} ${taken ? "taken by the page" : "left to the browser"}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a tall picture scrolls a line every 25 ms; Down ends it and moves the selection", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  const cdp = await page.target().createCDPSession();
  await cdp.send("Performance.enable");
  let tall = 0, pic = pictureLines(0);
  for (let i = 1; i < CATALOGUE.length; ++i) {
    const p = pictureLines(i);
    if (p.maxy > pic.maxy) [tall, pic] = [i, p];
  }
  assert.ok(pic.maxy > 100, "the pack has a tall picture");
  for (let i = 0; i < tall; ++i) await page.keyboard.press("ArrowDown");
  await until(page, menuCells(tall), `entry ${tall}`);
  const before = (await look(page)).frames;
  await page.keyboard.press("Enter");

  // Two looks a while apart: each shows the picture at some line, and the
  // lines between them took one frame each.
  const a = await look(page);
  const metricsA = await cdp.send("Performance.getMetrics");
  await sleep(1500);
  const b = await look(page);
  const metricsB = await cdp.send("Performance.getMetrics");
  const topA = shownTop(a.px, pic), topB = shownTop(b.px, pic);
  assert.ok(topA >= 0 && topB >= 0, `the picture's lines on screen (${topA}, ${topB})`);
  assert.ok(topB > topA, "scrolling down");
  assert.equal(b.presents - a.presents, topB - topA, "one line per frame");

  // The frames between the looks, which take the page's time themselves.
  const log = await frames(page, before);
  const scroll = log.filter((f) => !f.blink && f.t > a.t && f.t < b.t0).map((f) => f.t);
  const gaps = intervals(scroll);
  const perLine = trimmedMean(gaps);
  figure(`scroll: ${gaps.length} frames, ${perLine.toFixed(3)} ms a line (mean ${mean(gaps).toFixed(3)}, median ${median(gaps).toFixed(3)}, ` +
         `max ${Math.max(...gaps).toFixed(2)})`);
  const m = (ms, name) => ms.metrics.find((x) => x.name === name).value;
  const cpu = (m(metricsB, "TaskDuration") - m(metricsA, "TaskDuration")) * 1000 / (b.presents - a.presents);
  const script = (m(metricsB, "ScriptDuration") - m(metricsA, "ScriptDuration")) * 1000 / (b.presents - a.presents);
  figure(`CPU while scrolling: ${cpu.toFixed(3)} ms a frame (script ${script.toFixed(3)} ms)`);

  // A delay of 25 ms a frame, within 1 %, and a quarter of a millisecond
  // for the program's own work, as in the terminal.
  assert.ok(perLine > 25 * 0.99 && perLine < 25 * 1.01 + 0.25, `${perLine} ms a line`);
  // Only the row that comes in is painted, the rest moved.
  const moved = log.slice(2).filter((f) => !f.blink && f.cells <= COLS + 1);
  assert.ok(moved.length >= gaps.length - 1, "a scroll paints one row");

  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(tall + 1), "the menu after Down, the next entry selected");
  await page.close();
});

test("a short picture stands still, and its blinking cells blink at the PC's rate", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  // The short picture with the most blinking cells.
  let entry = -1, pic = null, most = 0;
  for (let i = 0; i < CATALOGUE.length; ++i) {
    const p = pictureLines(i);
    const blinking = p.lines.slice(0, ROWS).flat().filter(([, a]) => a & 0x80).length;
    if (p.maxy < ROWS && blinking > most) [entry, pic, most] = [i, p, blinking];
  }
  assert.ok(entry >= 0, "the pack has a short picture that blinks");
  for (let i = 0; i < entry; ++i) await page.keyboard.press("ArrowDown");
  await until(page, menuCells(entry), `entry ${entry}`);
  await page.keyboard.press("Enter");
  await until(page, windowCells(pic, 0), "the short picture");

  // Looks over two seconds: always lines 0-24, in both phases.
  const phases = new Set();
  for (let i = 0; i < 16; ++i) {
    const l = await look(page);
    const d = differences(l.px, windowCells(pic, 0));
    assert.equal(d.bad.length, 0, `still the picture's first 25 lines: ${describe(d, windowCells(pic, 0))}`);
    phases.add(d.lit);
    await sleep(120);
  }
  assert.deepEqual([...phases].sort(), [false, true], "seen lit and hidden");

  // Then, with nothing looking (a look holds the page up a little): the
  // only cells ever redrawn are the blinking ones, at each turn of the phase.
  const quiet = (await look(page)).frames;
  await sleep(1800);
  const log = await frames(page, quiet);
  assert.ok(log.length > 60, "the picture's frames go on");
  const turns = log.filter((f) => f.cells > 0);
  const changing = visiblyBlinking(windowCells(pic, 0));
  assert.ok(turns.every((f) => f.cells === changing), `redrawn cells ${[...new Set(turns.map((f) => f.cells))]}`);
  const gaps = intervals(turns.map((f) => f.t));
  const phase = trimmedMean(gaps);
  figure(`blink: ${gaps.length} turns, ${phase.toFixed(2)} ms a phase`);
  assert.ok(Math.abs(phase - BLINK_PHASE_MS) < BLINK_PHASE_MS * 0.02, `${phase} ms a phase`);
  // Each turn on time, give or take a busy moment, none missed or doubled.
  assert.ok(gaps.every((g) => Math.abs(g - BLINK_PHASE_MS) < 60), `phases ${gaps.map((g) => g.toFixed(0))}`);
  await page.close();
});

test("a menu waiting for a key runs nothing but its blink", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  const blinking = visiblyBlinking(menuCells(0));
  const cdp = await page.target().createCDPSession();
  await cdp.send("Performance.enable");
  const n = (await look(page)).frames;
  const t = (ms) => ms.metrics.find((x) => x.name === "TaskDuration").value;
  const busyA = t(await cdp.send("Performance.getMetrics"));
  await sleep(2000);
  const busyB = t(await cdp.send("Performance.getMetrics"));
  const log = await frames(page, n);
  figure(`menu idle: ${((busyB - busyA) * 1000).toFixed(1)} ms of tasks in 2 s, ${log.length} frames`);
  if (blinking === 0) assert.equal(log.length, 0);
  else assert.ok(log.length <= 2000 / BLINK_PHASE_MS + 1 && log.every((f) => f.cells === blinking));
  assert.ok(busyB - busyA < 0.1, "well under 5 % of the time busy");
  await page.close();
});

test("Esc ends the program; a key starts it again from power-on", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(2), "entry 2");
  await page.keyboard.press("Escape");
  const blank = Array(COLS * ROWS).fill([0x20, 0x07]);
  await until(page, blank, "the blank screen of mode 3");
  const ended = await page.evaluate(() => ({ log: window.pakshowPage.ended, text: document.getElementById("ended").hidden ? "" : document.getElementById("ended").textContent }));
  assert.ok(ended.log);
  assert.match(ended.text, /ended/i);
  await page.keyboard.press("KeyX");
  const l = await until(page, menuCells(0), "the menu again, at its first entry");
  assert.equal(l.starts, 2);
  assert.ok(!l.ended);
  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(1), "the new program takes keys");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("touch: a swipe moves by one entry, a tap is Enter; a mouse click is no tap", async () => {
  const page = await open({ width: 800, height: 500, touch: true });
  await until(page, menuCells(0), "first screen");
  const swipe = async (y0, y1) => {
    await page.touchscreen.touchStart(400, y0);
    for (let k = 1; k <= 4; ++k) await page.touchscreen.touchMove(400, y0 + (y1 - y0) * k / 4);
    await page.touchscreen.touchEnd();
  };
  await swipe(150, 300);
  await until(page, menuCells(1), "a swipe down: Down");
  await swipe(300, 150);
  await until(page, menuCells(0), "a swipe up: Up");
  await swipe(150, 300);
  await swipe(150, 300);
  await until(page, menuCells(2), "one entry a swipe");
  await page.mouse.click(400, 250);
  await sleep(300);
  await until(page, menuCells(2), "a click changes nothing", 100);
  await page.touchscreen.tap(400, 250);
  const pic = pictureLines(2);
  await until(page, windowCells(pic, 0), "a tap opens the entry");
  await page.touchscreen.tap(400, 250);
  await until(page, menuCells(2), "a tap ends the picture");
  await page.close();
});

test("the screen takes the largest whole scale that fits, centred; a fraction only below a CSS pixel a dot", async () => {
  const page = await open();
  // (viewport, device pixel ratio, device pixels a dot, smoothed, a phone:
  // whose page a canvas too wide for it would widen)
  const cases = [
    [[390, 844], 3, null, true, true], [[844, 390], 3, null, true, true],
    [[1000, 600], 1, 1, false], [[1500, 900], 1, 2, false], [[2300, 1300], 1, 3, false],
    [[800, 500], 2, 2, false], [[1280, 800], 1.5, 2, false], [[500, 300], 1, null, true], [[390, 844], 1, null, true, true],
  ];
  for (let [[w, h], dpr, want, smooth, phone = false] of cases) {
    await page.setViewport({ width: w, height: h, deviceScaleFactor: dpr, isMobile: phone, hasTouch: phone });
    if (phone) await page.reload({ waitUntil: "load" });
    await page.waitForFunction(([w0, h0]) => document.documentElement.clientWidth === w0 &&
                                             document.documentElement.clientHeight === h0, {}, [w, h]);
    await sleep(50);
    const r = await page.evaluate(() => {
      const c = document.getElementById("screen").getBoundingClientRect();
      const note = document.getElementById("note").getBoundingClientRect();
      return { x: c.x, y: c.y, w: c.width, h: c.height, pageWidth: innerWidth, smooth: document.getElementById("screen").classList.contains("smooth"),
               noteTop: note.top };
    });
    assert.equal(r.pageWidth, w, `${w}x${h}@${dpr}: the page keeps the window's width`);
    const dots = (r.w * dpr) / W;
    // A fraction: as large as fits beside the attribution line.
    if (want === null) want = Math.min(w / W, r.noteTop / H) * dpr;
    assert.ok(Math.abs(dots - want) < 0.01, `${w}x${h}@${dpr}: ${dots} device pixels a dot, want ${want}`);
    assert.ok(Math.abs((r.h * dpr) / H - dots) < 0.01, "square dots");
    assert.equal(r.smooth, smooth, `${w}x${h}@${dpr} smoothed`);
    assert.ok(Math.abs(r.x + r.w / 2 - w / 2) <= 1, `centred across: ${r.x}`);
    assert.ok(r.y >= 0 && r.y + r.h <= r.noteTop + 1, "clear of the attribution line");
  }
  await page.close();
});

test("the page's title, the glyphs' attribution, and a word for browsers without script", async () => {
  const page = await open();
  const title = await page.title();
  assert.equal(title, path.basename(PACK));
  await page.waitForFunction(() => document.getElementById("note").textContent.length > 0);
  const note = await page.$eval("#note", (e) => e.textContent);
  assert.match(note, /VileR/);
  assert.match(note, /CC BY-SA 4\.0/);
  await page.close();

  const bare = await browser.newPage();
  await bare.setJavaScriptEnabled(false);
  await bare.goto(url, { waitUntil: "load" });
  const said = await bare.evaluate(() => document.body.innerText);
  assert.match(said, /JavaScript/);
  assert.match(said, /WebAssembly/);
  await bare.close();
});
