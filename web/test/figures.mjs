// The page's figures: its size, raw and gzipped; load to the first menu
// frame; CPU per scrolled frame over all the browser's processes; wake-ups
// of the idle menu in 10 s. Not a test: it prints what it measured.
//
//   node figures.mjs PAGE_FOLDER [ENTRY]    (ENTRY: a tall picture's index, 5)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const folder = path.resolve(process.argv[2] || ".");
const tall = Number(process.argv[3] || 5);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

let raw = 0, gz = 0;
for (const f of fs.readdirSync(folder)) {
  const b = fs.readFileSync(path.join(folder, f));
  raw += b.length;
  gz += zlib.gzipSync(b, { level: 9 }).length;
}
console.log(`size: ${raw} bytes, ${gz} gzipped`);

const server = http.createServer((req, res) => {
  const name = new URL(req.url, "http://x").pathname.replace(/^\/+/, "") || "index.html";
  const file = path.join(folder, path.normalize(name));
  if (!file.startsWith(folder) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { "Content-Type": file.endsWith(".html") ? "text/html" : "text/javascript" })
    .end(fs.readFileSync(file));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;
const args = ["--disable-gpu", "--mute-audio", "--no-first-run"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.PAKSHOW_CHROMIUM || "/usr/bin/chromium",
                                         headless: true, args });

// CPU time of the browser and every process under it, in ms.
function treeCpu(root) {
  const children = new Map();
  for (const p of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const ppid = Number(f[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(p), cpu: (Number(f[11]) + Number(f[12])) * 10 });
    } catch { /* gone */ }
  }
  let total = 0;
  const walk = (pid) => { for (const c of children.get(pid) || []) { total += c.cpu; walk(c.pid); } };
  walk(root);
  return total;
}

async function open() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 600 });
  // Counts the timer callbacks the page runs: each one is a wake-up.
  await page.evaluateOnNewDocument(() => {
    window.__wakes = 0;
    const st = window.setTimeout;
    window.setTimeout = (fn, ms, ...a) => st(() => { ++window.__wakes; fn(...a); }, ms);
  });
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.pakshowPage && window.pakshowPage.firstFrame > 0);
  return page;
}

const loads = [];
for (let i = 0; i < 5; ++i) {
  const page = await open();
  loads.push(await page.evaluate(() => window.pakshowPage.firstFrame));
  await page.close();
}
loads.sort((a, b) => a - b);
console.log(`load to first menu frame: ${loads[2].toFixed(0)} ms (median of 5; ${loads.map((t) => t.toFixed(0)).join(" ")})`);

const page = await open();
await sleep(500);
const w0 = await page.evaluate(() => [window.__wakes, window.pakshowPage.frames.length]);
await sleep(10000);
const w1 = await page.evaluate(() => [window.__wakes, window.pakshowPage.frames.length]);
console.log(`idle menu: ${w1[0] - w0[0]} wake-ups in 10 s, ${w1[1] - w0[1]} redraws`);

for (let i = 0; i < tall; ++i) await page.keyboard.press("ArrowDown");
await sleep(200);
await page.keyboard.press("Enter");
await sleep(500);
const pid = browser.process().pid;
const presents = () => page.evaluate(() => window.pakshowPage.frames.filter((f) => !f.blink).length);
const f0 = await presents(), c0 = treeCpu(pid);
await sleep(5000);
const f1 = await presents(), c1 = treeCpu(pid);
console.log(`scrolling: ${f1 - f0} frames in 5 s, ${((c1 - c0) / (f1 - f0)).toFixed(3)} ms CPU a frame (all browser processes)`);
await browser.close();
server.close();
