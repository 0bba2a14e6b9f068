// Drives the page in headless Chromium: serves the built page from a
// static server of its own on 127.0.0.1, opens it, plays a script of keys
// and waits, and writes what the page showed and offered into a folder:
// each snapshot's screen read cell by cell from the cells the page draws
// (NAME.json) with its picture (NAME.png), the downloaded files
// (downloads/), and the figures of the run (run.json).
//
//   node drive_page.mjs PAGE_DIR SCRIPT.json OUT_DIR
//
// The script is a list of steps: {"type": TEXT}, {"press": KEY} (a key
// name as the keyboard of the browser has it: Enter, Tab, F10, Escape...),
// {"waitText": TEXT, "column": X, "row": Y} (from 1), {"snapshot": NAME},
// {"waitEnded": true}, {"waitFile": NAME}, {"idle": MS} (the program is
// not woken in that time: no timer, no polling), {"click": SELECTOR} (a
// button of the page). Everything is bounded in time;
// the browser and the server end with the script.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const ChromiumPath = process.env.APPGEN_CHROMIUM || '/usr/bin/chromium';
const StepTimeoutMs = 15000;
const RunTimeoutMs = 120000;
const SteadyMs = 150;  // a screen unchanged this long is drawn
const ContentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.png': 'image/png',
};

// Serves the files of one folder, nothing above it, on 127.0.0.1. A fault
// of a server may be asked for: files it lacks (missing: names), types it
// gives wrongly (types: extension to type), files it never answers for
// (stalled: names; the connection is ended with the server), files it
// answers for late (delayed: name to milliseconds).
export function startServer(root, faults = {}) {
  const missing = new Set(faults.missing || []);
  const stalled = new Set(faults.stalled || []);
  const types = Object.assign({}, ContentTypes, faults.types || {});
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, path.normalize(name === '/' ? '/index.html' : name));
    if (stalled.has(path.basename(file))) return;
    const delay = (faults.delayed || {})[path.basename(file)];
    if (delay && !request.delayed) {
      request.delayed = true;
      setTimeout(() => server.emit('request', request, response), delay);
      return;
    }
    if (missing.has(path.basename(file)) || !file.startsWith(root + path.sep) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export async function launchBrowser(scratch, extraArgs = []) {
  const args = [...extraArgs, '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: ChromiumPath, headless: true, args,
    userDataDir: fs.mkdtempSync(path.join(scratch, 'profile-')),
    defaultViewport: { width: 900, height: 1000 },
  });
}

// The page's screen: per cell its text and colours as '#rrggbb' ('none'
// for a blank's foreground), read from the cells the page draws.
export function readScreen(page) {
  return page.evaluate(() => {
    const { text, colours } = window.appgenGlyphs;
    const cells = window.appgenPage.cells();
    const cursor = window.appgenPage.cursor();
    const rows = [];
    for (let y = 0; y < 25; y++) {
      const row = [];
      for (let x = 0; x < 80; x++) {
        const at = (y * 80 + x) * 2;
        let glyph = text[cells[at]];
        const attribute = cells[at + 1];
        const fg = colours[attribute & 15];
        let bg = colours[(attribute >> 4) & 7];
        // A full block shows only its colour: it reads as a blank of it, the
        // way the program may send it to a terminal.
        if (glyph === '\u2588') {
          glyph = ' ';
          bg = fg;
        }
        // A blank shows no foreground.
        row.push({ text: glyph, fg: glyph === ' ' ? 'none' : fg, bg });
      }
      rows.push(row);
    }
    // A hidden cursor has no place to compare.
    return { rows, cursor: cursor.shown ? { column: cursor.column, row: cursor.row } : { shown: false } };
  });
}

function textAt(screen, column, row, length) {
  return screen.rows[row - 1].slice(column - 1, column - 1 + length).map((c) => c.text).join('');
}

export async function poll(what, test) {
  const deadline = Date.now() + StepTimeoutMs;
  for (;;) {
    if (await test()) return;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Waits until the screen stays as it is for a while.
export async function waitSteady(page) {
  let last = JSON.stringify(await readScreen(page));
  let since = Date.now();
  await poll('a steady screen', async () => {
    const now = JSON.stringify(await readScreen(page));
    if (now !== last) {
      last = now;
      since = Date.now();
    }
    return Date.now() - since >= SteadyMs;
  });
}

// What the run found besides the snapshots, written to run.json.
const figures = { exitCodes: [] };

async function runStep(page, step, out, downloads) {
  if (step.type !== undefined) await page.keyboard.type(step.type);
  else if (step.press !== undefined) {
    const [modifier, key] = step.press.includes('+') ? step.press.split('+') : [null, step.press];
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    if (modifier) await page.keyboard.up(modifier);
  } else if (step.waitText !== undefined) {
    await poll(JSON.stringify(step.waitText) + ' at ' + step.column + ',' + step.row, async () =>
      textAt(await readScreen(page), step.column, step.row, step.waitText.length) === step.waitText);
  } else if (step.snapshot !== undefined) {
    await waitSteady(page);
    fs.writeFileSync(path.join(out, step.snapshot + '.json'), JSON.stringify(await readScreen(page)));
    await (await page.$('#screen')).screenshot({ path: path.join(out, step.snapshot + '.png') });
  } else if (step.click !== undefined) {
    await page.click(step.click);
  } else if (step.idle !== undefined) {
    await waitSteady(page);
    const wakeUps = () => page.evaluate(() => window.appgenPage.wakeUps);
    const before = await wakeUps();
    await new Promise((resolve) => setTimeout(resolve, step.idle));
    const after = await wakeUps();
    if (after !== before) throw new Error((after - before) + ' wake-ups in ' + step.idle + ' ms without input');
  } else if (step.waitEnded !== undefined) {
    await poll('the end of the program', () => page.evaluate(() => window.appgenPage.ended));
    figures.exitCodes.push(await page.evaluate(() => window.appgenPage.exitCode));
  } else if (step.waitFile !== undefined) {
    const file = path.join(downloads, step.waitFile);
    await poll('the download of ' + step.waitFile, () => fs.existsSync(file) &&
      !fs.readdirSync(downloads).some((name) => name.endsWith('.crdownload')));
  } else {
    throw new Error('unknown step ' + JSON.stringify(step));
  }
}

async function main() {
  const [pageDir, scriptFile, out] = process.argv.slice(2);
  if (!out) throw new Error('usage: drive_page.mjs PAGE_DIR SCRIPT.json OUT_DIR');
  const script = JSON.parse(fs.readFileSync(scriptFile, 'utf8'));
  fs.mkdirSync(out, { recursive: true });
  const downloads = path.join(out, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const server = await startServer(path.resolve(pageDir));
  const browser = await launchBrowser(out);
  const stop = setTimeout(() => {
    console.error('drive_page: the run took longer than ' + RunTimeoutMs + ' ms');
    browser.process()?.kill('SIGKILL');
    process.exit(3);
  }, RunTimeoutMs);
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
    page.on('response', (response) => { if (response.status() >= 400) problems.push(response.status() + ' ' + response.url()); });
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: path.resolve(downloads) });
    await page.goto('http://127.0.0.1:' + server.address().port + '/');
    await page.waitForFunction(() => window.appgenPage && window.appgenPage.running, { timeout: StepTimeoutMs });
    await page.focus('#keys-in');
    for (const step of script) await runStep(page, step, out, downloads);
    Object.assign(figures, await page.evaluate(() => ({
      runs: window.appgenPage.runs, bells: window.appgenPage.bells,
      files: window.appgenPage.files.map((f) => f.name), renderer: window.appgenPage.renderer,
    })));
    figures.problems = problems;
    fs.writeFileSync(path.join(out, 'run.json'), JSON.stringify(figures));
  } finally {
    clearTimeout(stop);
    await browser.close();
    server.close();
  }
}

if (process.argv[1] && import.meta.url === 'file://' + fs.realpathSync(process.argv[1])) {
  main().catch((error) => {
    console.error('drive_page: ' + (error.stack || error));
    process.exit(1);
  });
}
