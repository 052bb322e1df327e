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
// cells), PAKSHOW_SERVE (http or file), PAKSHOW_DEMO_PACK (ON when the pack
// is the demo pack), PAKSHOW_CHROMIUM (optional).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import zlib from "node:zlib";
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

// pakcat reads a file as the pack's loader does with --dos where it reads
// art otherwise by default.
const PAKCAT_LOADER = execFileSync(env("PAKCAT"), ["--help"]).toString().includes("--dos") ? ["--dos"] : [];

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
  const out = execFileSync(env("PAKCAT"), [...PAKCAT_LOADER, "--cells", path.join(PACK, CATALOGUE[entry][3].toString("latin1"))])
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

// The pack's tallest picture, and its short picture with the most blinking
// cells.
function tallest() {
  let entry = 0, pic = pictureLines(0);
  for (let i = 1; i < CATALOGUE.length; ++i) {
    const p = pictureLines(i);
    if (p.maxy > pic.maxy) [entry, pic] = [i, p];
  }
  assert.ok(pic.maxy > 100, "the pack has a tall picture");
  return { entry, pic };
}
function shortBlinking() {
  let entry = -1, pic = null, most = 0;
  for (let i = 0; i < CATALOGUE.length; ++i) {
    const p = pictureLines(i);
    const blinking = p.lines.slice(0, ROWS).flat().filter(([, a]) => a & 0x80).length;
    if (p.maxy < ROWS && blinking > most) [entry, pic, most] = [i, p, blinking];
  }
  assert.ok(entry >= 0, "the pack has a short picture that blinks");
  return { entry, pic };
}
const fileOf = (entry) => CATALOGUE[entry][3].toString("latin1");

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

// A fresh tab on the page, its canvas readable as palette indices; the
// page's timer callbacks, each a wake-up, counted in window.__wakes.
async function open({ width = 1000, height = 600, scale = 1, touch = false, mobile = false, hash = "", media = [] } = {}) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: mobile });
  if (media.length) await page.emulateMediaFeatures(media);
  await page.evaluateOnNewDocument((palette) => {
    window.__palette = new Map(palette.map((c, i) => [c, i]));
    window.__wakes = 0;
    // The media queries the page made, for a test to tell one it changed.
    window.__queries = [];
    const query = window.matchMedia.bind(window);
    window.matchMedia = (q) => { const m = query(q); window.__queries.push(m); return m; };
    const later = window.setTimeout;
    window.setTimeout = (fn, ms, ...args) => later(() => { ++window.__wakes; fn(...args); }, ms);
  }, PALETTE);
  await page.goto(url + hash, { waitUntil: "load" });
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
    if (Date.now() - t0 > timeout) {
      const sel = await page.evaluate(() => window.pakshowPage.selected);
      assert.fail(`${what}: ${d.bad.length} cells differ (the page sees entry ${sel} selected): ${describe(d, cells)}`);
    }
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

// Presses keys (held in order, let go in reverse) and says whether the
// page's handler kept the browser from acting on the last keydown.
async function taken(page, keys) {
  await page.evaluate(() => {
    if (!window.__kept) window.addEventListener("keydown", (e) => window.__kept.push([e.key, e.defaultPrevented]));
    window.__kept = [];
  });
  for (const k of keys) await page.keyboard.down(k);
  for (const k of [...keys].reverse()) await page.keyboard.up(k);
  const kept = await page.evaluate(() => window.__kept);
  assert.ok(kept.length, `${keys.join("+")}: a keydown`);
  return kept[kept.length - 1][1];
}

test("the page takes only the keys the program acts on, and none with Ctrl, Alt or Meta", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(1), "entry 1");
  // In the menu: (keys held and pressed, taken by the page). The browser's
  // own (Tab, F1 help, F3 find, F6 and Alt+D the address bar, F7 caret
  // browsing, F10, Shift+F10, Alt+F and Alt+E its menus) and keys the menu
  // ignores stay the browser's; the typed letters the menu reads as cursor
  // keys' codes are the page's.
  const menu = [
    [["F1"], false], [["F3"], false], [["F6"], false], [["Alt", "KeyD"], false], [["F7"], false],
    [["F10"], false], [["Shift", "F10"], false], [["Alt", "KeyF"], false], [["Alt", "KeyE"], false],
    [["Space"], false], [["Backspace"], false], [["Slash"], false], [["Quote"], false], [["KeyA"], false],
    [["KeyP"], false], [["F12"], false], [["F11"], false], [["Control", "KeyR"], false], [["Meta", "KeyC"], false],
    [["Control", "ArrowUp"], false], [["Alt", "ArrowDown"], false], [["Alt", "KeyX"], false],
    [["Shift", "KeyH"], true], [["ArrowUp"], true], [["ArrowDown"], true], [["PageDown"], true], [["PageUp"], true],
    [["End"], true], [["Home"], true],
  ];
  for (const [keys, want] of menu) assert.equal(await taken(page, keys), want, `menu: ${keys.join("+")}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("Tab leaves the screen, which shows when it has the focus", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  // The ring: drawn around the screen, just outside it.
  const focus = () => page.evaluate(() => {
    const c = document.getElementById("screen").getBoundingClientRect();
    const ring = document.getElementById("ring");
    const r = ring.getBoundingClientRect();
    const shown = !ring.hidden && getComputedStyle(ring).borderTopStyle === "solid" && r.width > 0;
    return { on: document.activeElement === document.getElementById("screen"),
             ring: shown && r.left <= c.left && r.right >= c.right && r.top < c.top && r.bottom > c.bottom };
  });
  assert.deepEqual(await focus(), { on: true, ring: true }, "the screen has the focus at the start, and shows it");
  assert.equal(await taken(page, ["Tab"]), false, "Tab is the browser's");
  const after = await focus();
  assert.equal(after.on, false, "Tab moved the focus on");
  assert.equal(after.ring, false, "no ring off the screen");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  assert.equal((await focus()).on, true, "Shift+Tab comes back");
  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(1), "keys work again");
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

  // Any key ends a picture, but the keys that work the browser stay its.
  for (const keys of [["F1"], ["F3"], ["F6"], ["F7"], ["F10"], ["Alt", "KeyD"], ["Alt", "KeyF"], ["Control", "KeyF"], ["Shift", "Tab"]])
    assert.equal(await taken(page, keys), false, `in a picture: ${keys.join("+")}`);
  await page.focus("#screen");
  await until(page, windowCells(pic, 0), "still the picture");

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
  assert.equal(await taken(page, ["Space"]), true, "Space ends the picture");
  await until(page, menuCells(entry), "the menu again");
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
  const wakesA = await page.evaluate(() => window.__wakes);
  await sleep(2000);
  const wakesB = await page.evaluate(() => window.__wakes);
  const busyB = t(await cdp.send("Performance.getMetrics"));
  const log = await frames(page, n);
  figure(`menu idle: ${((busyB - busyA) * 1000).toFixed(1)} ms of tasks in 2 s, ${log.length} frames, ${wakesB - wakesA} wake-ups`);
  if (blinking === 0) assert.equal(log.length, 0);
  else assert.ok(log.length <= 2000 / BLINK_PHASE_MS + 1 && log.every((f) => f.cells === blinking));
  // Woken only for the blink's turns, each of which redraws.
  assert.ok(wakesB - wakesA <= log.length + 1, `${wakesB - wakesA} wake-ups for ${log.length} redraws`);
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

// The middle of cell (col, row) in the page's coordinates.
async function cellPoint(page, col, row) {
  const r = await page.$eval("#screen", (c) => { const b = c.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
  return [r[0] + (col + 0.5) * r[2] / COLS, r[1] + (row + 0.5) * r[3] / ROWS];
}

test("the mouse: a click selects an entry, opens the selected one; a double-click opens; the wheel moves", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  const click = async (col, row, count = 1) => page.mouse.click(...(await cellPoint(page, col, row)), { count });
  // (column, row of the list clicked, entry selected after it); rows beyond
  // the list's ends and cells beside the list do nothing.
  const steps = [[10, 18, 2], [8, 14, 0], [12, 19, 3], [15, 20, 7], [10, 12, 3], [5, 18, 3], [19, 18, 3],
                 [10, 9, 3]];
  for (const [col, row, want] of steps) {
    await click(col, row);
    await until(page, menuCells(want), `a click on (${col}, ${row})`);
  }
  await page.keyboard.press("Home");
  await until(page, menuCells(0), "Home");
  await click(10, 13);
  await sleep(300);
  await until(page, menuCells(0), "a blank row above the first entry does nothing", 100);
  // The selected row opens; a click in the picture ends it.
  await click(10, 16);
  await until(page, windowCells(pictureLines(0), 0), "the selected entry opened");
  await click(40, 5);
  await until(page, menuCells(0), "a click ends the picture");
  // A double-click on another entry selects and opens it, once.
  await click(10, 18, 2);
  await until(page, windowCells(pictureLines(2), 0), "a double-click opens entry 2");
  await sleep(300);
  assert.equal(await page.evaluate(() => window.pakshowPage.moment), 1, "and it stays open");
  await click(40, 5, 2);
  await until(page, menuCells(2), "a double-click in a picture ends it, once");
  await sleep(300);
  await until(page, menuCells(2), "the menu stays", 100);
  // The wheel: a notch an entry.
  const [x, y] = await cellPoint(page, 40, 12);
  await page.mouse.move(x, y);
  for (const [dy, want] of [[100, 3], [100, 4], [-300, 1], [1000, 11]]) {
    await page.mouse.wheel({ deltaY: dy });
    await until(page, menuCells(want), `wheel ${dy}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the wheel and a finger move a picture by hand; it then stays where it was left", async () => {
  const page = await open({ width: 800, height: 500, touch: true });
  await until(page, menuCells(0), "first screen");
  const { entry, pic } = tallest();
  for (let i = 0; i < entry; ++i) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await sleep(300);
  const [x, y] = await cellPoint(page, 40, 12);
  await page.mouse.move(x, y);
  await page.mouse.wheel({ deltaY: 100 });
  await sleep(100);
  const top = shownTop((await look(page)).px, pic);
  assert.ok(top >= 3, `moved on by hand: ${top}`);
  await sleep(500);
  assert.equal(shownTop((await look(page)).px, pic), top, "held there");
  await page.mouse.wheel({ deltaY: -100 });
  await until(page, windowCells(pic, top - 3), "three lines back");
  // A finger up five rows moves the picture on five lines.
  const rowPx = (await cellPoint(page, 0, 1))[1] - (await cellPoint(page, 0, 0))[1];
  await page.touchscreen.touchStart(x, y);
  for (let k = 1; k <= 10; ++k) { await page.touchscreen.touchMove(x, y - k * rowPx / 2 - 1); await sleep(30); }
  await page.touchscreen.touchEnd();
  await until(page, windowCells(pic, top + 2), "a finger moves it");
  await page.keyboard.press("Escape");
  await until(page, menuCells(entry), "a key ends it");
  await page.close();
});

test("touch: the list follows the finger, a flick pages, the key bar has the keys a phone lacks", async () => {
  const page = await open({ width: 800, height: 500, touch: true });
  await until(page, menuCells(0), "first screen");
  const [x, y] = await cellPoint(page, 40, 12);
  const rowPx = (await cellPoint(page, 0, 1))[1] - (await cellPoint(page, 0, 0))[1];
  // A slow swipe of `rows` screen rows (up: positive).
  const swipe = async (rows) => {
    await page.touchscreen.touchStart(x, y);
    const steps = Math.max(4, Math.abs(rows) * 2);
    for (let k = 1; k <= steps; ++k) {
      await page.touchscreen.touchMove(x, y - (rows * rowPx + Math.sign(rows) * 2) * k / steps);
      await sleep(40);
    }
    await sleep(150);
    await page.touchscreen.touchEnd();
  };
  // (swipe in rows, entry after it): up is on to the next entries.
  for (const [rows, want] of [[1, 1], [3, 4], [-1, 3], [-5, 0]]) {
    await swipe(rows);
    await until(page, menuCells(want), `a swipe of ${rows} rows`);
  }
  // A quick flick up pages on.
  await page.touchscreen.touchStart(x, y + 2 * rowPx);
  await page.touchscreen.touchMove(x, y - 0.5 * rowPx);
  await page.touchscreen.touchEnd();
  await until(page, menuCells(11), "a flick: two rows, then Page Down");
  // The key bar, for the keys a phone has not got.
  const bar = await page.$$eval("#keys button", (bs) => bs.map((b) => [b.textContent, b.getBoundingClientRect().width > 0]));
  assert.deepEqual(bar.map(([t]) => t), ["PgUp", "PgDn", "Home", "End", "Esc"]);
  assert.ok(bar.every(([, shown]) => shown), "shown on a touch screen");
  for (const [name, want] of [["PgDn", 20], ["PgUp", 11], ["End", 26], ["Home", 0]]) {
    const b = (await page.$$("#keys button"))[bar.findIndex(([t]) => t === name)];
    await b.tap();
    await until(page, menuCells(want), `the key bar's ${name}`);
  }
  // A tap on an entry selects it, on the selected one opens it; a tap ends
  // a picture; a tap off the list is Enter; a mouse click is no tap.
  await page.touchscreen.tap(...(await cellPoint(page, 10, 18)));
  await until(page, menuCells(2), "a tap on an entry");
  await page.touchscreen.tap(...(await cellPoint(page, 10, 16)));
  await until(page, windowCells(pictureLines(2), 0), "a tap on the selected entry opens it");
  await page.touchscreen.tap(x, y);
  await until(page, menuCells(2), "a tap ends the picture");
  await page.mouse.click(x, y);
  await sleep(300);
  await until(page, menuCells(2), "a click off the list changes nothing", 100);
  await page.touchscreen.tap(x, y);
  await until(page, windowCells(pictureLines(2), 0), "a tap off the list opens the entry");
  await page.touchscreen.tap(x, y);
  await until(page, menuCells(2), "and ends it");
  const esc = (await page.$$("#keys button"))[4];
  await esc.tap();
  await until(page, Array(COLS * ROWS).fill([0x20, 0x07]), "the key bar's Esc ends the program");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a phone: pinch zoom works, and upright the screen has at most a line of black above and below it", async () => {
  const page = await open({ width: 390, height: 844, scale: 3, touch: true, mobile: true });
  await until(page, menuCells(0), "first screen");
  const r = await page.evaluate(() => {
    const c = document.getElementById("screen").getBoundingClientRect();
    const p = document.getElementById("panel").getBoundingClientRect();
    return { top: c.top, bottom: c.bottom, h: c.height, below: p.top };
  });
  const line = r.h / ROWS;
  assert.ok(r.top <= line, `black above: ${r.top} px`);
  assert.ok(r.below - r.bottom >= 0 && r.below - r.bottom <= line, `black below: ${r.below - r.bottom} px`);
  // Two fingers are the browser's. (Headless chromium synthesizes a pinch
  // of fingers without zooming even a bare page; the platform's own pinch
  // gesture goes through the same zoom.)
  assert.equal(await page.$eval("body", (b) => getComputedStyle(b).touchAction), "pinch-zoom");
  const cdp = await page.target().createCDPSession();
  await cdp.send("Input.synthesizePinchGesture", { x: 195, y: 150, scaleFactor: 2, relativeSpeed: 800 });
  const zoom = await page.evaluate(() => window.visualViewport.scale);
  assert.ok(zoom > 1.5, `zoomed to ${zoom}`);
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
      // The page's text below the screen: the panel, whose top is the room's
      // bottom unless the screen stands upright at the top.
      const note = document.getElementById("panel").getBoundingClientRect();
      return { x: c.x, y: c.y, w: c.width, h: c.height, pageWidth: innerWidth, smooth: document.getElementById("screen").classList.contains("smooth"),
               noteTop: note.top, noteHeight: note.height };
    });
    assert.equal(r.pageWidth, w, `${w}x${h}@${dpr}: the page keeps the window's width`);
    const dots = (r.w * dpr) / W;
    // A fraction: as large as fits above the page's text.
    if (want === null) want = Math.min(w / W, (h - r.noteHeight) / H) * dpr;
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
  // Read from the pack: the demo pack's first entry, its logo, and the words
  // on its menu.
  await page.waitForFunction(() => document.title !== "pack");
  const title = await page.title();
  if (process.env.PAKSHOW_DEMO_PACK === "ON")
    assert.equal(title, "Lantern - art pack number one");
  else assert.ok(title.length > 0);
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

test("reduced motion: the blink stands lit, a picture waits at its top, until motion is asked for", async () => {
  const page = await open({ media: [{ name: "prefers-reduced-motion", value: "reduce" }] });
  const l = await until(page, menuCells(0), "first screen");
  assert.equal(differences(l.px, menuCells(0)).lit, true, "drawn lit");
  const n = (await look(page)).frames;
  await sleep(1000);
  const still = await look(page);
  assert.equal(still.frames, n, "no redraw for the blink");
  if (visiblyBlinking(menuCells(0)) > 0) assert.equal(differences(still.px, menuCells(0)).lit, true, "still lit");
  const button = await page.$eval("#motion", (b) => [b.hidden, b.textContent]);
  assert.deepEqual(button, [false, "Motion: off (M)"], "the key that asks for motion is shown");

  const { entry, pic } = tallest();
  for (let i = 0; i < entry; ++i) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await until(page, windowCells(pic, 0), "the picture at its top");
  await sleep(800);
  assert.equal(shownTop((await look(page)).px, pic), 0, "waiting at its top");
  await page.keyboard.press("KeyM");
  await sleep(800);
  const moving = shownTop((await look(page)).px, pic);
  assert.ok(moving > 5, `motion asked for: the picture scrolls (${moving})`);
  assert.equal(await page.$eval("#motion", (b) => b.textContent), "Motion: on (M)");
  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(entry + 1), "M did not end the picture; Down does");
  if (visiblyBlinking(menuCells(entry + 1)) > 0) {
    const m = (await look(page)).frames;
    await sleep(700);
    assert.ok((await frames(page, m)).some((f) => f.blink), "and the blink turns again");
  }
  await page.close();
});

test("a change of the device pixel ratio alone fits the screen again", async () => {
  const page = await open({ width: 1000, height: 600, scale: 1 });
  await until(page, menuCells(0), "first screen");
  const size = () => page.evaluate(() => {
    const c = document.getElementById("screen");
    return { w: c.getBoundingClientRect().width, smooth: c.classList.contains("smooth"), dpr: devicePixelRatio,
             room: document.documentElement.clientHeight - document.getElementById("panel").offsetHeight };
  });
  assert.deepEqual((await size()).w, 720);
  // The window moved to a screen of 1.25 device pixels a CSS pixel: no
  // resize, and one device pixel a dot is less than a CSS pixel. Headless
  // chromium changes the ratio without telling the page's media queries
  // (or its resize observers), so the test gives the page the notice a
  // browser on a desktop gives: a change of its resolution query.
  const cdp = await page.target().createCDPSession();
  await cdp.send("Emulation.setDeviceMetricsOverride", { width: 1000, height: 600, deviceScaleFactor: 1.25, mobile: false });
  await page.waitForFunction(() => devicePixelRatio === 1.25);
  await sleep(100);
  assert.equal((await size()).w, 720, "not fitted before the notice");
  const told = await page.evaluate(() => {
    const q = window.__queries.filter((m) => /resolution: 1dppx/.test(m.media));
    q.forEach((m) => m.dispatchEvent(new Event("change")));
    return q.length;
  });
  assert.ok(told > 0, "the page watches its resolution");
  await sleep(100);
  const s = await size();
  const want = Math.min(1000 / W, s.room / H) * W;
  assert.ok(Math.abs(s.w - want) < 0.5, `${s.w} CSS pixels wide, want ${want}`);
  assert.equal(s.smooth, true);
  await page.close();
});

test("no request for an icon: the page has its own", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  await sleep(500);
  assert.deepEqual(page.requests.filter((u) => /favicon/.test(u)), []);
  const icon = await page.$eval("link[rel=icon]", (l) => l.href);
  assert.match(icon, /^data:/);
  await page.close();
});

// The page's text about the selection, and its address.
const said = (page) => page.evaluate(() => ({ info: document.getElementById("info").textContent, hash: location.hash,
                                              label: document.getElementById("screen").getAttribute("aria-label"),
                                              live: document.getElementById("info").getAttribute("aria-live") }));
const sauceOf = (entry) => JSON.parse(execFileSync(env("PAKCAT"), ["--info=json", path.join(PACK, fileOf(entry))]).toString())[0];
const field = (entry, k) => CATALOGUE[entry][k].toString("latin1").trim();

test("the selection as text, in a live region, with its SAUCE; a picture's rows as text", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  for (const [key, entry] of [[null, 0], ["ArrowDown", 1], ["End", 26], ["PageUp", 17], ["Home", 0], ["ArrowDown", 1], ["ArrowDown", 2]]) {
    if (key) await page.keyboard.press(key);
    await until(page, menuCells(entry), `entry ${entry}`);
    await page.waitForFunction((n) => window.pakshowPage.selected === n, {}, entry);
    const s = await said(page);
    assert.equal(s.live, "polite");
    for (const k of [3, 1, 2]) assert.ok(s.info.includes(field(entry, k)), `entry ${entry}: "${field(entry, k)}" in "${s.info}"`);
    const sauce = sauceOf(entry);
    if (sauce.sauce === "ok")
      for (const k of ["title", "author", "group", "date"]) if (sauce[k]) assert.ok(s.info.includes(sauce[k]), `entry ${entry}'s SAUCE ${k} "${sauce[k]}" in "${s.info}"`);
    assert.ok(s.label.includes(field(entry, 3)), `the screen's label names the selection: ${s.label}`);
  }
  await page.keyboard.press("Enter");
  const pic = pictureLines(2);
  await until(page, windowCells(pic, 0), "entry 2's picture");
  await page.waitForFunction(() => !document.getElementById("text").hidden);
  const text = (await page.$eval("#text", (t) => t.textContent)).split("\n");
  const lines = pic.maxy > ROWS ? Math.min(pic.maxy + 1, 250) : ROWS;
  assert.equal(text.length, lines + 1, "a line of text a line of the picture");
  for (let y = 0; y < lines; ++y) {
    const chars = [...text[y]];
    pic.lines[y].forEach(([ch], x) => {
      if (ch > 0x20 && ch < 0x7f) assert.equal(chars[x], String.fromCharCode(ch), `line ${y}, column ${x}`);
    });
  }
  assert.ok((await said(page)).label.includes(field(2, 3)), "the screen's label names the picture");
  await page.keyboard.press("Escape");
  await until(page, menuCells(2), "the menu");
  assert.equal(await page.$eval("#text", (t) => t.hidden), true, "no picture text in the menu");
  await page.close();
});

test("the address follows the selection and the picture; a link starts on a picture; Back returns to the menu", async () => {
  const page = await open();
  await until(page, menuCells(0), "first screen");
  await page.waitForFunction((h) => location.hash === h, {}, "#menu/" + fileOf(0));
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(2), "entry 2");
  await page.waitForFunction((h) => location.hash === h, {}, "#menu/" + fileOf(2));
  await page.keyboard.press("Enter");
  await until(page, windowCells(pictureLines(2), 0), "entry 2's picture");
  await page.waitForFunction((h) => location.hash === h, {}, "#" + fileOf(2));
  await page.goBack();
  await until(page, menuCells(2), "Back: the menu");
  await page.waitForFunction((h) => location.hash === h, {}, "#menu/" + fileOf(2));
  await page.goForward();
  await until(page, windowCells(pictureLines(2), 0), "Forward: the picture again");
  // A key ends the picture and its step of the history with it.
  const steps = await page.evaluate(() => history.length);
  await page.keyboard.press("ArrowDown");
  await until(page, menuCells(3), "Down ends it and moves on");
  await page.waitForFunction((h) => location.hash === h, {}, "#menu/" + fileOf(3));
  assert.equal(await page.evaluate(() => history.length), steps, "no new step");
  await page.close();

  // A link to a picture.
  const { entry, pic } = tallest();
  const linked = await open({ hash: "#" + fileOf(entry) });
  const t0 = Date.now();
  for (;;) {
    if (shownTop((await look(linked)).px, pic) >= 0) break;
    assert.ok(Date.now() - t0 < 5000, "the linked picture is shown");
    await sleep(20);
  }
  assert.equal(await linked.evaluate(() => location.hash), "#" + fileOf(entry));
  await linked.goBack();
  await until(linked, menuCells(entry), "Back from a linked picture: the menu, on its entry");
  await linked.close();
  // A link to the menu with an entry selected; names in any case.
  const menu = await open({ hash: "#menu/" + fileOf(4).toLowerCase() });
  await until(menu, menuCells(4), "the menu on the linked entry");
  await menu.close();
});

// Two PNG files decoded by the browser and compared pixel for pixel: "same",
// or how they differ.
function samePng(page, a, b) {
  return page.evaluate(async (a, b) => {
    const pixels = async (b64) => {
      const img = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
      const c = new OffscreenCanvas(img.width, img.height);
      const x = c.getContext("2d");
      x.drawImage(img, 0, 0);
      return { w: img.width, h: img.height, d: x.getImageData(0, 0, img.width, img.height).data };
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.w !== q.w || p.h !== q.h) return `${p.w}x${p.h}, not ${q.w}x${q.h}`;
    for (let i = 0; i < p.d.length; ++i) if (p.d[i] !== q.d[i]) return `differs at (${(i >> 2) % p.w}, ${Math.floor((i >> 2) / p.w)})`;
    return "same";
  }, fs.readFileSync(a).toString("base64"), fs.readFileSync(b).toString("base64"));
}

// The first PNG downloaded into dir, once whole.
async function downloaded(dir) {
  const t0 = Date.now();
  for (;;) {
    const png = fs.readdirSync(dir).find((f) => f.endsWith(".png"));
    if (png) {
      await sleep(200);
      return path.join(dir, png);
    }
    assert.ok(Date.now() - t0 < 5000, `a PNG written into ${dir}`);
    await sleep(50);
  }
}

test("Save picture writes the whole picture as PNG, the pixels pakcat --png draws", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pakshow-save-"));
  try {
    const page = await open();
    const cdp = await page.target().createCDPSession();
    await cdp.send("Page.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
    await until(page, menuCells(0), "first screen");
    assert.equal(await page.$eval("#save", (b) => b.disabled), true, "nothing to save in the menu");
    const { entry, pic } = tallest();
    for (let i = 0; i < entry; ++i) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !document.getElementById("save").disabled);
    await page.click("#save");
    const saved = await downloaded(dir);
    assert.equal(path.basename(saved), fileOf(entry) + ".png");
    const want = path.join(dir, "pakcat.png");
    execFileSync(env("PAKCAT"), [...PAKCAT_LOADER, `--png=${want}`, path.join(PACK, fileOf(entry))]);
    assert.equal(await samePng(page, saved, want), "same");
    assert.ok(pic.maxy > ROWS);
    await page.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// ---- the person's own files ---------------------------------------------------

// ZIP's CRC-32 (reflected, polynomial 0xEDB88320), here because Debian's
// Node.js 18 has no zlib.crc32.
function crc32(data) {
  let crc = 0xffffffff;
  for (const byte of data) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A ZIP of (name, bytes) members, deflated, as an archiver writes one.
function zipOf(members) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const [name, data] of members) {
    const packed = zlib.deflateRawSync(data), n = Buffer.from(name), crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4); local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc, 14); local.writeUInt32LE(packed.length, 18); local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(n.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4); central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10); central.writeUInt32LE(crc, 16); central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24); central.writeUInt16LE(n.length, 28); central.writeUInt32LE(offset, 42);
    locals.push(local, n, packed);
    centrals.push(central, n);
    offset += 30 + n.length + packed.length;
  }
  const dir = Buffer.concat(centrals), end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(members.length, 8); end.writeUInt16LE(members.length, 10);
  end.writeUInt32LE(dir.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dir, end]);
}

// Whether the canvas shows what pakcat --png-screen draws of the file, but
// for the last row (our viewer's status line).
async function showsAsPakcat(page, file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pakshow-png-"));
  try {
    const png = path.join(dir, "screen.png");
    execFileSync(env("PAKCAT"), [`--png-screen=${png}`, file]);
    return await page.evaluate(async (b64, rows) => {
      const img = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
      const c = new OffscreenCanvas(img.width, img.height);
      c.getContext("2d").drawImage(img, 0, 0);
      const want = c.getContext("2d").getImageData(0, 0, img.width, rows * 16).data;
      const s = document.getElementById("screen");
      if (img.width !== s.width) return `pakcat drew ${img.width} wide`;
      const got = s.getContext("2d").getImageData(0, 0, s.width, rows * 16).data;
      for (let i = 0; i < want.length; i += 4)
        if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2])
          return `differs at (${(i >> 2) % s.width}, ${Math.floor((i >> 2) / s.width)}): ${[got[i], got[i + 1], got[i + 2]]} for ${[want[i], want[i + 1], want[i + 2]]}`;
      return "same";
    }, fs.readFileSync(png).toString("base64"), ROWS - 1);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const moment = (page) => page.evaluate(() => window.pakshowPage.moment);
const VIEWER = 3;

// The made list's menu shows these names in its list, the first selected.
async function listShows(page, names) {
  await page.waitForFunction((n) => window.pakshowPage.moment === 0 && window.pakshowPage.selected === 0 &&
                                    document.getElementById("info").textContent.includes(n), {}, names[0]);
  const rows = await page.evaluate((k) => [...Array(k).keys()].map((i) => window.__cells(7, 16 + i, 12)), names.length);
  return rows.map(same83);
}
// A name as the list writes it (an 8.3 name spaced out as a catalogue's)
// and as it is, alike.
const same83 = (n) => n.replace(/ /g, "").toUpperCase();

test("open your own: a dropped file, several files, a folder and a ZIP, in our viewer; the menu is a made list's", async () => {
  // Pictures that stand still at their top (no motion asked for) and have
  // no blinking cells, so a look sees the same pixels whenever it falls.
  const quiet = CATALOGUE.map((_, i) => i).filter((i) => {
    const p = pictureLines(i);
    return p.lines.slice(0, ROWS).flat().every(([, a]) => !(a & 0x80));
  }).map(fileOf).filter((f) => /\.ANS$/i.test(f));
  assert.ok(quiet.length >= 3, "the pack has pictures without blink");
  const page = await open({ media: [{ name: "prefers-reduced-motion", value: "reduce" }] });
  await page.evaluate(() => {
    window.__cells = (col, row, n) => {
      let s = "";
      for (let c = col; c < col + n; ++c) s += String.fromCharCode(window.__module()._pakshow_cell(c, row) & 255);
      return s;
    };
  });
  await until(page, menuCells(0), "first screen");

  // One file dropped: straight to its picture, read as its artist meant.
  const bytes = fs.readFileSync(path.join(PACK, quiet[0]));
  await page.evaluate((b64, name) => {
    const dt = new DataTransfer();
    dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name));
    window.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, bytes.toString("base64"), quiet[0]);
  await page.waitForFunction((v) => window.pakshowPage.moment === v, {}, VIEWER);
  await sleep(200);
  assert.equal(await showsAsPakcat(page, path.join(PACK, quiet[0])), "same", `${quiet[0]} as pakcat draws it`);
  await page.keyboard.press("Escape");
  assert.deepEqual(await listShows(page, [quiet[0]]), [quiet[0]].map(same83), "Esc: the made list's menu");
  assert.match(await page.title(), /.+/);

  // Several files through the button's file input.
  const input = await page.$("#files");
  await input.uploadFile(...quiet.slice(0, 3).map((f) => path.join(PACK, f)));
  const three = [...quiet.slice(0, 3)].sort((a, b) => a.localeCompare(b, "en", { sensitivity: "base" }));
  assert.deepEqual(await listShows(page, three), three.map(same83), "three files, in name order");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await page.waitForFunction((v) => window.pakshowPage.moment === v, {}, VIEWER);
  await sleep(200);
  assert.equal(await showsAsPakcat(page, path.join(PACK, three[1])), "same", `${three[1]} opened from the list`);
  await page.keyboard.press("KeyN");
  await sleep(300);
  assert.equal(await showsAsPakcat(page, path.join(PACK, three[2])), "same", "n: the next file");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.pakshowPage.moment === 0);

  // A folder, through the folder input.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pakshow-folder-"));
  try {
    for (const f of quiet.slice(1, 4)) fs.copyFileSync(path.join(PACK, f), path.join(dir, f.toLowerCase()));
    fs.writeFileSync(path.join(dir, "notes.doc"), "not art");
    const folder = await page.$("#folder");
    await folder.uploadFile(dir);
    const names = quiet.slice(1, 4).map((f) => f.toLowerCase()).sort();
    assert.deepEqual(await listShows(page, names), names.map(same83), "the folder's art files");
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }

  // A ZIP made here, deflated: read through the browser's own inflater.
  const zdir = fs.mkdtempSync(path.join(os.tmpdir(), "pakshow-zip-"));
  try {
    const members = quiet.slice(0, 2).map((f) => [`pack/${f}`, fs.readFileSync(path.join(PACK, f))]);
    const zip = path.join(zdir, "mypack.zip");
    fs.writeFileSync(zip, zipOf(members));
    await (await page.$("#files")).uploadFile(zip);
    const names = quiet.slice(0, 2).sort();
    assert.deepEqual(await listShows(page, names), names.map(same83), "the ZIP's members");
    await page.keyboard.press("Enter");
    await page.waitForFunction((v) => window.pakshowPage.moment === v, {}, VIEWER);
    await sleep(200);
    assert.equal(await showsAsPakcat(page, path.join(PACK, names[0])), "same", "a member as pakcat draws the file");
  } finally {
    fs.rmSync(zdir, { recursive: true, force: true });
  }
  // Nothing of it went anywhere.
  const folderUrl = url.replace(/[^/]*$/, "");
  assert.deepEqual(page.requests.filter((u) => !u.startsWith(folderUrl) && !u.startsWith("data:") && !u.startsWith("blob:")), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A SAUCE record, after its EOF, for `bytes` of ANSI art of width x lines in
// the font named, iCE or not.
function ansiSauce({ bytes, width, lines, ice, font }) {
  const r = Buffer.alloc(128, 0);
  r.write("SAUCE00", 0, "latin1");
  r.fill(0x20, 7, 90);
  r.write("19940101", 82, "latin1");
  r.writeUInt32LE(bytes, 90);
  r[94] = 1;  // text art
  r[95] = 1;  // ANSI
  r.writeUInt16LE(width, 96);
  r.writeUInt16LE(lines, 98);
  r[105] = ice ? 1 : 0;
  r.write(font, 106, "latin1");
  return Buffer.concat([Buffer.from([0x1a]), r]);
}

// ANSI art beyond the PC's screen, made here: runs of ten shaded and block
// characters, each run's colours set by `pen(run, line)`; a full line wraps
// to the next, so there are no line breaks.
function ansiArt({ width, lines, ice = false, font = "", pen }) {
  let text = "";
  for (let y = 0; y < lines; ++y)
    for (let x = 0; x < width; x += 10)
      text += pen(x / 10, y) + String.fromCharCode(...[...Array(10).keys()].map((k) => 0xb0 + (x + y + k) % 48));
  text += "\x1b[0m";
  const body = Buffer.from(text, "latin1");
  return Buffer.concat([body, ansiSauce({ bytes: body.length, width, lines, ice, font })]);
}

// iCE, 100 columns, some runs in 24-bit colours; 90 columns of 40 lines in
// the EGA's font with blinking runs (saved lit).
const OWN_ART = [
  ["WIDE.ANS", ansiArt({ width: 100, lines: 30, ice: true, pen: (r, y) => (r + y) % 3 === 0
    ? `\x1b[1;${r * 25};${y * 8};200t\x1b[0;40;${200 - y * 5};${r * 20}t`
    : `\x1b[0;5;${30 + (r + y) % 8};${40 + y % 8}m` })],
  ["TALL.ANS", ansiArt({ width: 90, lines: 40, font: "IBM EGA", pen: (r, y) =>
    `\x1b[0;${(r + y) % 2 ? "5;" : ""}${30 + (r + y) % 8};${40 + y % 8}m` })],
];

test("Save picture of a file opened: the whole picture, its width, font and palette, as pakcat --png draws it", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pakshow-own-save-"));
  try {
    const page = await open({ media: [{ name: "prefers-reduced-motion", value: "reduce" }] });
    await until(page, menuCells(0), "first screen");
    for (const [name, bytes] of OWN_ART) {
      const art = path.join(dir, name), saves = path.join(dir, name + ".saved");
      fs.writeFileSync(art, bytes);
      fs.mkdirSync(saves);
      const cdp = await page.target().createCDPSession();
      await cdp.send("Page.setDownloadBehavior", { behavior: "allow", downloadPath: saves });
      await (await page.$("#files")).uploadFile(art);
      await page.waitForFunction((v) => window.pakshowPage.moment === v && !document.getElementById("save").disabled, {}, VIEWER);
      await page.click("#save");
      const saved = await downloaded(saves);
      const want = path.join(dir, name + ".png");
      execFileSync(env("PAKCAT"), [`--png=${want}`, art]);
      assert.equal(await samePng(page, saved, want), "same", name);
      // The button has the keys now; the picture is left as a person would.
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => window.pakshowPage.moment === 0);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Pictures whose cells name 24-bit colours of their own, none of them the
// PC's: TundraDraw, and ANSI with PabloDraw's sequences among runs in the
// sixteen.
function tundraArt(lines) {
  const bytes = [...Buffer.from("\x18TUNDRA24", "latin1")];
  for (let y = 0; y < lines; ++y)
    for (let x = 0; x < COLS; ++x)
      bytes.push(6, 0xb0 + (x + y) % 48, 0, 1 + x * 3, 2 + y * 10, 3, 0, 250 - y * 10, 1 + x, 7);
  return Buffer.from(bytes);
}
const OWN_COLOURS = [
  ["OWN.TND", tundraArt(ROWS - 1)],
  ["PABLO.ANS", ansiArt({ width: COLS, lines: ROWS - 1, pen: (r, y) => (r + y) % 3 === 0
    ? `\x1b[0;${30 + r % 8}m\x1b[1;${1 + r * 25};${3 + y * 8};201t\x1b[0;41;${201 - y * 5};${1 + r * 20}t`
    : `\x1b[0;${30 + (r + y) % 8};${40 + y % 8}m` })],
];

test("a file opened whose cells name their own colours shows them as pakcat draws them; the menu after it has none", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pakshow-own-colours-"));
  try {
    const page = await open({ media: [{ name: "prefers-reduced-motion", value: "reduce" }] });
    await until(page, menuCells(0), "first screen");
    for (const [name, bytes] of OWN_COLOURS) {
      const art = path.join(dir, name);
      fs.writeFileSync(art, bytes);
      await (await page.$("#files")).uploadFile(art);
      await page.waitForFunction((v) => window.pakshowPage.moment === v, {}, VIEWER);
      await sleep(200);
      assert.equal(await showsAsPakcat(page, art), "same", name);
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => window.pakshowPage.moment === 0);
      // The made list's menu in its attributes' colours alone, every cell.
      const cells = await page.evaluate(() => [...Array(2000).keys()].map((i) => {
        const c = window.__module()._pakshow_cell(i % 80, Math.floor(i / 80));
        return [c & 255, c >> 8];
      }));
      await until(page, cells, `the menu after ${name}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
