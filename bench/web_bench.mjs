// The page in headless Chromium: page load to the first full screen (the
// title on an animation frame), a key to its cell painted on the canvas in
// a form field, the sizes of what
// the page loads (raw and gzipped), and the memory of the tab. Prints one
// figure a line: name, value, unit, separated by tabs.
//
//   node bench/web_bench.mjs PAGE_DIR [RUNS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, poll, readScreen, startServer, waitSteady } from '../web/tests/drive_page.mjs';

const [pageDir, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const Title = 'Application Generator  v1.0';
const KeysTyped = 20;                  // into HANDLE, 30 wide
const HandleColumn = 13, HandleRow = 6;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function textAt(screen, column, row) { return screen.rows[row - 1][column - 1].text; }

// The browser's processes of a kind (renderer, gpu-process): the largest
// proportional set size among them, in KiB. The page's own renderer is the
// largest of the renderers (the others hold a blank tab or wait spare).
function largestPssKb(browserPid, kind) {
  let largest = 0;
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8');
      if (!command.includes('--type=' + kind)) continue;
      if (!isDescendant(Number(pid), browserPid)) continue;
      const pss = Number(/Pss:\s+(\d+)/.exec(fs.readFileSync('/proc/' + pid + '/smaps_rollup', 'utf8'))[1]);
      largest = Math.max(largest, pss);
    } catch (error) { /* gone meanwhile */ }
  }
  return largest;
}

function isDescendant(pid, ancestor) {
  for (let step = 0; step < 4 && pid > 1; step++) {
    pid = Number(/PPid:\s+(\d+)/.exec(fs.readFileSync('/proc/' + pid + '/status', 'utf8'))[1]);
    if (pid === ancestor) return true;
  }
  return false;
}

async function oneRun(url, scratch) {
  const browser = await launchBrowser(scratch);
  try {
    const page = await browser.newPage();
    // The first frame that shows the title's line, timed from the start of
    // the navigation: the screen is looked at on every animation frame.
    await page.evaluateOnNewDocument((title) => {
      const look = () => {
        const screen = window.appgenScreen && window.appgenScreen();
        if (screen && screen.rows[19].includes(title)) window.benchFirstScreen = performance.now();
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }, Title);
    await page.goto(url);
    await page.waitForFunction(() => window.benchFirstScreen, { timeout: 20000 });
    const firstScreen = await page.evaluate(() => window.benchFirstScreen);
    await waitSteady(page);

    await page.focus('#keys-in');
    for (const key of ['x', 'p', 'x']) {
      await page.keyboard.type(key);
      await waitSteady(page);
    }
    // A key's time to its drawn cell: from the keydown to the frame painted
    // on the canvas that shows the typed letter in its cell (looked at as
    // each frame is painted, not on the browser's animation frames, which
    // would round every time up to the display's next refresh).
    await page.evaluate(() => {
      const bench = { keyAt: 0, drawnAt: 0, want: null };
      window.benchKeys = bench;
      document.addEventListener('keydown', () => { bench.keyAt = performance.now(); bench.drawnAt = 0; }, true);
      const screen = window.appgenPage.screen;
      const show = screen.show;
      screen.show = (...frame) => {
        show(...frame);
        if (bench.want && !bench.drawnAt) {
          const row = window.appgenScreen().rows[bench.want.row - 1];
          if (row[bench.want.column - 1] === bench.want.text) bench.drawnAt = performance.now();
        }
      };
    });
    const keyTimes = [];
    for (let i = 0; i < KeysTyped; i++) {
      const want = { column: HandleColumn + i, row: HandleRow, text: 'a' };
      await page.evaluate((w) => { window.benchKeys.want = w; }, want);
      await page.keyboard.type('a');
      await page.waitForFunction(() => window.benchKeys.drawnAt > 0, { timeout: 10000 });
      keyTimes.push(await page.evaluate(() => window.benchKeys.drawnAt - window.benchKeys.keyAt));
    }
    if (textAt(await readScreen(page), HandleColumn, HandleRow) !== 'a') throw new Error('the keys did not reach HANDLE');
    const metrics = await page.metrics();
    const pid = browser.process().pid;
    return { firstScreen, key: median(keyTimes), tabKb: largestPssKb(pid, 'renderer'), heap: metrics.JSHeapUsedSize };
  } finally {
    await browser.close();
  }
}

function sizes(files) {
  let raw = 0, gz = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(pageDir, file));
    raw += bytes.length;
    gz += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gz };
}

const root = path.resolve(pageDir);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'web-bench-'));
const server = await startServer(root);
const url = 'http://127.0.0.1:' + server.address().port + '/';
const results = [];
try {
  for (let i = 0; i < runs; i++) results.push(await oneRun(url, scratch));
} finally {
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
const program = sizes(['appgen.wasm', 'appgen.js']);
const page = sizes(['index.html', 'page.js', 'page.css']);
const line = (name, value, unit) => console.log(name + '\t' + value + '\t' + unit);
line('page: load to first full screen', median(results.map((r) => r.firstScreen)).toFixed(0), 'ms');
line('page: key to drawn cell', median(results.map((r) => r.key)).toFixed(1), 'ms');
line('page: appgen.wasm + appgen.js', program.raw, 'bytes');
line('page: appgen.wasm + appgen.js, gzipped', program.gz, 'bytes');
line('page: html, its script and css, gzipped', page.gz, 'bytes');
line('page: the tab\'s memory (renderer PSS)', (median(results.map((r) => r.tabKb)) / 1024).toFixed(1), 'MiB');
line('page: JavaScript heap used', (median(results.map((r) => r.heap)) / 1048576).toFixed(1), 'MiB');
