// Checks of the page as applicants with other devices and needs meet it,
// each in headless Chromium against the built page served on 127.0.0.1:
//
//   node page_checks.mjs PAGE_DIR CHECK OUT_DIR [ANSWERS.json]
//
// CHECK names one of the checks below; it exits 0 when the page passed,
// else 1 with what failed. Downloads go to OUT_DIR/downloads. The
// ordinary-form check takes the answers to give from ANSWERS.json
// ({"code": N, "values": [...], "acronym": "ABC"}).
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { startServer, launchBrowser, poll } from './drive_page.mjs';

const require = createRequire(import.meta.url);
const AxeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const CheckTimeoutMs = 90000;
const StartLimitMs = 5000;
const TitleText = 'Application Generator  v1.0';
const Phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };
const Desktop = { width: 1000, height: 900 };

function check(condition, what) {
  if (!condition) throw new Error(what);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const screenText = (page) => page.evaluate(() => window.appgenScreen());

async function waitForText(page, text, row) {
  await poll(JSON.stringify(text) + ' on row ' + row, async () => {
    const shown = await screenText(page);
    return shown && shown.rows[row - 1].includes(text);
  });
}

// Waits until the program sleeps: no wake-up for a while.
async function waitIdle(page) {
  let last = -1;
  await poll('the program asleep', async () => {
    const now = await page.evaluate(() => window.appgenPage.wakeUps + ':' + window.appgenPage.input.length);
    const idle = now === last && now.endsWith(':0');
    last = now;
    if (!idle) await sleep(150);
    return idle;
  });
}

class Run {
  constructor(pageDir, out) {
    this.pageDir = pageDir;
    this.out = out;
    this.downloads = path.join(out, 'downloads');
    fs.mkdirSync(this.downloads, { recursive: true });
    this.servers = [];
  }

  async serve(faults) {
    const server = await startServer(path.resolve(this.pageDir), faults);
    this.servers.push(server);
    return 'http://127.0.0.1:' + server.address().port + '/';
  }

  async open(url, viewport = Desktop, browserArgs = []) {
    if (!this.browser) this.browser = await launchBrowser(this.out, browserArgs);
    const page = await this.browser.newPage();
    await page.setViewport(viewport);
    this.problems = [];
    page.on('pageerror', (error) => this.problems.push(String(error)));
    const session = await this.browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: path.resolve(this.downloads) });
    if (url) await page.goto(url);
    return page;
  }

  async waitForFile(name) {
    const file = path.join(this.downloads, name);
    await poll('the download of ' + name, () => fs.existsSync(file) &&
      !fs.readdirSync(this.downloads).some((entry) => entry.endsWith('.crdownload')));
    return fs.readFileSync(file);
  }

  async close() {
    if (this.browser) await this.browser.close();
    for (const server of this.servers) {
      server.closeAllConnections();
      server.close();
    }
  }
}

async function startedOnTitle(page) {
  await page.waitForFunction(() => window.appgenPage && window.appgenPage.running, { timeout: 15000 });
  await waitForText(page, TitleText, 20);
}

// Title, menu, the programmer's requirements: the form's first field.
async function toProgrammersForm(page) {
  await startedOnTitle(page);
  await page.keyboard.type('x');
  await waitForText(page, 'Your Choice', 1);
  await page.keyboard.type('p');
  await poll('the requirements', async () => !(await screenText(page)).rows[0].includes('Your Choice'));
  await page.keyboard.type('x');
  await waitForText(page, 'HANDLE:', 6);
}

// Counts every mouse event the page sees from now on.
async function countMouse(page) {
  await page.evaluate(() => {
    window.mouseEvents = 0;
    // A key's click on a button or a link is no mouse event.
    for (const type of ['mousedown', 'mouseup', 'mousemove', 'pointerdown'])
      document.addEventListener(type, (event) => { if (event.isTrusted) window.mouseEvents++; }, true);
  });
}

// The page for the keyboard alone: started, every mouse event counted from
// its load, and Tab taken to the link to the ordinary form.
async function openForKeyboard(run) {
  const page = await run.open(await run.serve());
  await countMouse(page);
  await startedOnTitle(page);
  await page.evaluate(() => document.activeElement.blur());
  await tabTo(page, 'to-form');
  return page;
}

async function noMouseSeen(page) {
  check(await page.evaluate(() => window.mouseEvents) === 0, 'mouse events were seen');
}

async function axeViolations(page) {
  await page.evaluate(AxeSource);
  const result = await page.evaluate(async () => {
    const found = await window.axe.run(document);
    return found.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
  });
  return result;
}

// Tabs until the element of that id has the focus; at most a few Tabs.
async function tabTo(page, id, most = 30) {
  for (let i = 0; i < most; i++) {
    if (await page.evaluate((want) => document.activeElement && document.activeElement.id === want, id)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error('Tab never reached #' + id);
}

// ---- The checks ------------------------------------------------------------

const Checks = {
  // A phone's 390 x 844 window shows the whole screen, never scrolling
  // sideways; the soft keys beneath it fill a form to its file.
  async phone(run) {
    const page = await run.open(await run.serve(), Phone);
    await toProgrammersForm(page);
    // At 390 pixels, and at the narrowest a page is asked to take.
    for (const width of [360, 390]) {
      await page.setViewport(Object.assign({}, Phone, { width }));
      const layout = await page.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        const keys = document.getElementById('soft-keys').getBoundingClientRect();
        return { left: box.left, right: box.right, width: innerWidth, scroll: document.documentElement.scrollWidth,
          keysTop: keys.top, screenBottom: box.bottom, keysShown: keys.height > 0, ratio: box.width / box.height };
      });
      check(layout.left >= 0 && layout.right <= layout.width, 'the screen is cut: ' + JSON.stringify(layout));
      check(Math.abs(layout.ratio - 720 / 400) < 0.02, 'the screen is not whole: ' + JSON.stringify(layout));
      check(layout.scroll <= layout.width, 'the page scrolls sideways: ' + JSON.stringify(layout));
      check(layout.keysShown && layout.keysTop >= layout.screenBottom, 'no soft keys beneath the screen');
    }
    const tap = (key) => page.tap('#soft-keys [data-key=' + key + ']');
    // A tap on the screen gives it the keys, and moves nowhere.
    await page.evaluate(() => document.activeElement.blur());
    await page.tap('#canvas');
    check(await page.evaluate(() => document.activeElement.id) === 'keys-in', 'a tap did not give the screen the keys');
    await page.keyboard.type('Phone user');
    await tap('tab');
    await page.keyboard.type('Real Name');
    await tap('shift-tab');
    await tap('alt-d');
    await page.keyboard.type('Mobile');
    await tap('down');
    await tap('enter');
    await page.keyboard.type('42');
    await tap('backspace');
    await tap('f10');
    await waitForText(page, 'acrynym', 1);
    await page.keyboard.type('PHN');
    await tap('enter');
    const file = await run.waitForFile('ORZACODE.PHN');
    check(file.length === 1944, 'the file has ' + file.length + ' bytes');
    const record = file.subarray(972);
    const text = (offset) => record.subarray(offset + 1, offset + 1 + record[offset]).toString('latin1');
    check(text(1) === 'Mobile', 'HANDLE is ' + JSON.stringify(text(1)));
    check(text(52) === 'Real Name', 'REAL NAME is ' + JSON.stringify(text(52)));
    check(text(205) === '4', 'AGE is ' + JSON.stringify(text(205)));
  },

  // From the page's load to the download with the keyboard alone, through
  // the screen: Tab reaches it, F6 leaves it for the page's controls, Tab
  // comes back; no mouse event on the way.
  async keyboardScreen(run) {
    const page = await openForKeyboard(run);
    await tabTo(page, 'keys-in');
    await page.keyboard.press('F6');
    const left = await page.evaluate(() => document.activeElement.closest('#page-keys') !== null);
    check(left, 'F6 did not leave the screen for the page\'s controls');
    await tabTo(page, 'keys-in');
    await page.keyboard.type('x');
    await waitForText(page, 'Your Choice', 1);
    await page.keyboard.type('c');
    await poll('the requirements', async () => !(await screenText(page)).rows[0].includes('Your Choice'));
    await page.keyboard.type('x');
    await waitForText(page, 'HANDLE:', 6);
    await page.keyboard.type('Keys');
    await page.keyboard.press('F10');
    await waitForText(page, 'acrynym', 1);
    await page.keyboard.type('KEY');
    await page.keyboard.press('Enter');
    await run.waitForFile('ORZACOUR.KEY');
    await noMouseSeen(page);
  },

  // The same through the ordinary form: the link at the top, the position,
  // every field, a refused answer said and tied to its field, the summary,
  // the acronym, the download.
  async keyboardForm(run) {
    const page = await openForKeyboard(run);
    await page.keyboard.press('Enter');
    await page.waitForSelector('input[name=position]', { visible: true });
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');  // the programmer, second
    await page.keyboard.press('Enter');
    await page.waitForSelector('#field-0', { visible: true });
    check(await page.evaluate(() => document.querySelector('label[for=field-0]').textContent) === 'HANDLE:',
      'the first field is not HANDLE:');
    await tabTo(page, 'field-0');
    await page.keyboard.type('Form user');
    await tabTo(page, 'field-2');
    await page.keyboard.type('x1');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#field-2[aria-invalid=true]');
    const refusal = await page.evaluate(() => ({
      said: document.getElementById('field-2-error').textContent,
      tied: document.getElementById('field-2').getAttribute('aria-describedby'),
      focused: document.activeElement.id,
    }));
    check(refusal.said.includes('small x, is not one of them'), 'the refusal says ' + JSON.stringify(refusal.said));
    check(refusal.tied.includes('field-2-error'), 'the refusal is not tied to AGE');
    check(refusal.focused === 'field-2', 'the focus is not on the refused field');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.type('33');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#acronym', { visible: true });
    await tabTo(page, 'acronym');
    await page.keyboard.type('FRM');
    await page.keyboard.press('Enter');
    await run.waitForFile('ORZACODE.FRM');
    await noMouseSeen(page);
  },

  // axe-core finds nothing on the screen's view nor on each step of the
  // form: the position, the fields with a refusal shown, the summary.
  async axe(run) {
    const page = await run.open(await run.serve());
    await startedOnTitle(page);
    const found = {};
    found.screen = await axeViolations(page);
    await page.click('#to-form');
    await page.waitForSelector('input[name=position]', { visible: true });
    found.position = await axeViolations(page);
    await page.click('input[name=position][value="1"]');
    await page.click('#form-place button[type=submit]');
    await page.waitForSelector('#field-0', { visible: true });
    await page.type('#field-2', 'no');
    await page.click('#form-place button[type=submit]');
    await page.waitForSelector('#field-2[aria-invalid=true]');
    found.fields = await axeViolations(page);
    await page.$eval('#field-2', (input) => { input.value = ''; });
    await page.click('#form-place button[type=submit]');
    await page.waitForSelector('#acronym', { visible: true });
    found.summary = await axeViolations(page);
    const all = Object.entries(found).filter(([, v]) => v.length > 0);
    check(all.length === 0, 'axe-core: ' + JSON.stringify(Object.fromEntries(all)));
  },

  // A reload in the middle of a form asks first; the answers come back
  // into the next form; after the download nothing is kept.
  async reload(run) {
    const url = await run.serve();
    const page = await run.open(url);
    await toProgrammersForm(page);
    await page.keyboard.type('Reloader');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Half typed');
    await waitIdle(page);
    let asked = null;
    page.on('dialog', (dialog) => {
      asked = dialog.type();
      dialog.accept();
    });
    // A page is asked before it is left only after a person acted on it.
    await page.evaluate(() => document.getElementById('keys-in').focus());
    await page.reload();
    check(asked === 'beforeunload', 'the reload was not asked about (' + asked + ')');
    await startedOnTitle(page);
    await page.waitForSelector('#kept', { visible: true });
    // Left undecided, they are offered again after one more reload.
    await waitIdle(page);
    await page.evaluate(() => document.getElementById('keys-in').focus());
    await page.reload();
    await startedOnTitle(page);
    await page.waitForSelector('#kept', { visible: true });
    await page.click('#kept-use');
    await page.evaluate(() => document.getElementById('keys-in').focus());
    await page.keyboard.type('x');
    await waitForText(page, 'Your Choice', 1);
    await page.keyboard.type('p');
    await poll('the requirements', async () => !(await screenText(page)).rows[0].includes('Your Choice'));
    await page.keyboard.type('x');
    await waitForText(page, 'HANDLE: Reloader', 6);
    await waitForText(page, 'REAL NAME: Half typed', 7);
    await page.keyboard.press('F10');
    await waitForText(page, 'acrynym', 1);
    await page.keyboard.type('RLD');
    await page.keyboard.press('Enter');
    await run.waitForFile('ORZACODE.RLD');
    await waitIdle(page);
    const kept = await page.evaluate(() => sessionStorage.length);
    check(kept === 0, 'the tab still keeps ' + kept + ' items after the download');
    asked = null;
    await page.reload();
    check(asked === null, 'a reload after the download was asked about');
    await startedOnTitle(page);
    check(await page.$eval('#kept', (e) => e.hidden), 'answers were offered after the download');
  },

  // The same for the ordinary form: its typed answers come back.
  async reloadForm(run) {
    const page = await run.open(await run.serve() + '#form-view');
    await page.waitForSelector('input[name=position]', { visible: true });
    await page.click('input[name=position][value="3"]');
    await page.click('#form-place button[type=submit]');
    await page.waitForSelector('#field-0', { visible: true });
    await page.type('#field-0', 'Courier kept');
    let asked = null;
    page.on('dialog', (dialog) => {
      asked = dialog.type();
      dialog.accept();
    });
    await page.reload();
    check(asked === 'beforeunload', 'the reload was not asked about');
    await page.waitForSelector('#kept', { visible: true });
    await page.click('#kept-use');
    await page.waitForSelector('#field-0', { visible: true });
    const value = await page.$eval('#field-0', (e) => e.value);
    check(value === 'Courier kept', 'HANDLE came back as ' + JSON.stringify(value));
  },

  // Answers kept in the tab's storage but changed by hand: unreadable ones
  // are dropped without a fault, a refused one is said at its field before
  // anything is written.
  async tamperedStorage(run) {
    const page = await run.open(await run.serve());
    page.on('dialog', (dialog) => dialog.accept());
    await startedOnTitle(page);
    await page.evaluate(() => sessionStorage.setItem('appgen-form-answers', '{not json'));
    await page.reload();
    await page.waitForSelector('#kept', { visible: true });
    await page.click('#kept-use');
    check(await page.$eval('#kept', (e) => e.hidden), 'the notice stayed');
    check(await page.evaluate(() => sessionStorage.length) === 0, 'the unreadable answers were kept');
    await page.evaluate(() => sessionStorage.setItem('appgen-form-answers',
      JSON.stringify({ code: 2, values: ['Handle', 'Real', 'xx'], step: 'summary' })));
    await page.reload();
    await page.waitForSelector('#kept', { visible: true });
    await page.click('#kept-use');
    await page.waitForSelector('#acronym', { visible: true });
    await page.type('#acronym', 'BAD');
    await page.click('#form-place button[type=submit]');
    await page.waitForSelector('#field-2[aria-invalid=true]');
    check(await page.evaluate(() => window.appgenPage.files.length) === 0, 'a refused answer was written');
  },

  // The renderer is the canvas's 2D drawing, WebGL or not; full blocks are
  // their VGA colours in the pixels the browser shows (a CSS filter or a
  // hue shift fails here), whole cells without seams.
  async pixels(run) {
    const page = await run.open(await run.serve(), { width: 1000, height: 900 }, ['--disable-webgl']);
    await startedOnTitle(page);
    await waitIdle(page);
    const renderer = await page.evaluate(() => window.appgenPage.renderer);
    check(renderer === 'canvas 2d', 'the renderer is ' + renderer);
    // One CSS pixel a canvas pixel: the screen at its own 720 pixels.
    await page.evaluate(() => {
      document.getElementById('screen').style.width = 'max-content';
      document.getElementById('canvas').style.width = '720px';
    });
    const cells = await page.evaluate(() => Array.from(window.appgenPage.cells()));
    const colours = await page.evaluate(() => window.appgenGlyphs.colours);
    const shot = await (await page.$('#canvas')).screenshot({ encoding: 'binary', type: 'png' });
    const picture = await page.evaluate(async (bytes) => {
      const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: Array.from(context.getImageData(0, 0, image.width, image.height).data) };
    }, Array.from(shot));
    check(picture.width === 720 && picture.height === 400, 'the screen shows at ' + picture.width + 'x' + picture.height);
    let blocks = 0;
    for (let cell = 0; cell < 2000; cell++) {
      if (cells[cell * 2] !== 0xDB) continue;
      const column = cell % 80, row = Math.floor(cell / 80);
      const want = colours[cells[cell * 2 + 1] & 15];
      for (const [x, y] of [[0, 0], [4, 8], [8, 15]]) {
        const at = ((row * 16 + y) * 720 + column * 9 + x) * 4;
        const got = '#' + picture.data.slice(at, at + 3).map((v) => v.toString(16).padStart(2, '0')).join('');
        check(got === want, 'the block at column ' + (column + 1) + ', row ' + (row + 1) + ' shows ' + got + ', not ' + want);
      }
      blocks++;
    }
    check(blocks > 100, 'only ' + blocks + ' full blocks on the title');
  },

  // A screen whose drawing the browser drops is drawn again, never left blank.
  async contextLost(run) {
    const page = await run.open(await run.serve());
    await startedOnTitle(page);
    await waitIdle(page);
    const lit = () => page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] | data[i + 1] | data[i + 2]) count++;
      return count;
    });
    const before = await lit();
    await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      canvas.dispatchEvent(new Event('contextlost'));
      canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
    });
    const said = await page.$eval('#status', (e) => e.textContent);
    check(said.includes('drawn again'), 'nothing said of the lost screen: ' + JSON.stringify(said));
    await page.evaluate(() => document.getElementById('canvas').dispatchEvent(new Event('contextrestored')));
    const after = await lit();
    check(before > 10000 && after === before, 'the screen was not drawn again: ' + before + ' lit pixels, then ' + after);
  },

  // Each failure to start is said in words within five seconds.
  async failures(run) {
    const cases = [
      { name: 'the wasm missing', faults: { missing: ['appgen.wasm'] }, words: ['appgen.wasm', 'missing', '404'] },
      { name: 'appgen.js missing', faults: { missing: ['appgen.js'] }, words: ['appgen.js', 'did not load'] },
      { name: 'the page\'s script missing', faults: { missing: ['page.js'] }, words: ['page.js', 'did not load'] },
      { name: 'the wasm not a program', faults: { missing: [] }, damage: true, words: ['appgen.wasm', 'not a program'] },
      { name: 'opened from a file', file: true, words: ['opened as a file', 'serve'] },
      { name: 'the wasm never coming', faults: { stalled: ['appgen.wasm'] }, words: ['not started', 'connection'] },
    ];
    const failed = [];
    for (const c of cases) {
      let url;
      if (c.file) url = 'file://' + path.resolve(run.pageDir, 'index.html');
      else if (c.damage) {
        const copy = path.join(run.out, 'damaged');
        fs.cpSync(run.pageDir, copy, { recursive: true });
        fs.writeFileSync(path.join(copy, 'appgen.wasm'), 'not a program at all');
        const server = await startServer(path.resolve(copy));
        run.servers.push(server);
        url = 'http://127.0.0.1:' + server.address().port + '/';
      } else url = await run.serve(c.faults);
      const page = await run.open(null);
      const started = Date.now();
      await page.goto(url);
      let said = '';
      while (Date.now() - started < StartLimitMs) {
        said = await page.$eval('#status', (e) => e.textContent);
        if (c.words.every((w) => said.includes(w))) break;
        await sleep(100);
      }
      if (!c.words.every((w) => said.includes(w))) failed.push(c.name + ': ' + JSON.stringify(said));
      await page.close();
    }
    check(failed.length === 0, 'not said within 5 s: ' + failed.join('; '));
  },

  // A program that comes late is said to be late, and the words go when
  // it starts.
  async slowStart(run) {
    const page = await run.open(await run.serve({ delayed: { 'appgen.wasm': StartLimitMs + 1000 } }));
    await poll('the words of a late start', async () =>
      (await page.$eval('#status', (e) => e.textContent)).includes('not started'));
    await startedOnTitle(page);
    const said = await page.$eval('#status', (e) => e.textContent);
    check(said === '', 'the status still says ' + JSON.stringify(said));
  },

  // A wasm served as another type still starts, compiled from its bytes.
  async wrongType(run) {
    const page = await run.open(await run.serve({ types: { '.wasm': 'application/octet-stream' } }));
    await startedOnTitle(page);
    const said = await page.$eval('#status', (e) => e.textContent);
    check(said === '', 'the status says ' + JSON.stringify(said));
  },

  // A paste longer than the program takes at once (4096 bytes) is handed
  // over once, in pieces: the field holds its start and the page drains.
  async longPaste(run) {
    const page = await run.open(await run.serve());
    await toProgrammersForm(page);
    const text = 'abcdefghij'.repeat(600);
    await page.evaluate((pasted) => {
      const data = new DataTransfer();
      data.setData('text/plain', pasted);
      document.getElementById('keys-in').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, text);
    await waitIdle(page);
    await waitForText(page, 'HANDLE: ' + text.slice(0, 30), 6);
    await page.keyboard.press('Tab');
    await page.keyboard.type('after');
    await waitForText(page, 'REAL NAME: after', 7);
  },

  // F10 and Alt-D are the program's while the screen has the focus: the
  // browser does not act on them; after the run the page keeps no key.
  async keptKeys(run) {
    const page = await run.open(await run.serve());
    await page.evaluateOnNewDocument(() => {
      window.prevented = {};
      window.addEventListener('keydown', (event) => { window.prevented[event.key] = event.defaultPrevented; });
    });
    await page.reload();
    await toProgrammersForm(page);
    await page.keyboard.press('F10');
    await waitForText(page, 'acrynym', 1);
    let prevented = await page.evaluate(() => window.prevented);
    check(prevented.F10 === true, 'the browser was left the F10 key');
    await page.keyboard.type('END');
    await page.keyboard.press('Enter');
    await run.waitForFile('ORZACODE.END');
    await waitForText(page, 'Your Choice', 1);
    await page.keyboard.type('q');
    await poll('the closing screen', async () => !(await screenText(page)).rows[0].includes('Your Choice'));
    await page.keyboard.type('x');
    await page.waitForFunction(() => window.appgenPage.ended);
    await page.evaluate(() => document.getElementById('keys-in').focus());
    await page.keyboard.press('F10');
    prevented = await page.evaluate(() => window.prevented);
    check(prevented.F10 === false, 'the ended run still keeps F10 from the browser');
    const given = await page.evaluate(() => window.appgenPage.input.length);
    check(given === 0, 'keys were gathered for an ended run');
  },

  // The mouse over the screen opens no browser menu, and the page's own
  // buttons stand above the screen, so that a mouse going to them does not
  // cross it (where the program takes movement as moves between fields);
  // Ctrl-V pastes the browser's clipboard into the field.
  async mouseAndPaste(run) {
    const url = await run.serve();
    const page = await run.open(null);
    await page.browserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await page.goto(url);
    await toProgrammersForm(page);
    const layout = await page.evaluate(() => {
      const top = document.getElementById('canvas').getBoundingClientRect().top;
      const below = [...document.querySelectorAll('#page-keys button, #page-keys input')]
        .filter((e) => e.getBoundingClientRect().bottom > top).map((e) => e.textContent || e.id);
      let prevented = null;
      document.addEventListener('contextmenu', (event) => { prevented = event.defaultPrevented; });
      window.contextPrevented = () => prevented;
      return below;
    });
    check(layout.length === 0, 'page buttons below the screen\'s top: ' + layout.join(', '));
    // A click gives the screen the keys, and moves to the next field as the
    // program's left button does.
    await page.evaluate(() => document.activeElement.blur());
    await page.click('#canvas');
    check(await page.evaluate(() => document.activeElement.id) === 'keys-in', 'a click did not give the screen the keys');
    await page.evaluate(() => navigator.clipboard.writeText('Pasted name'));
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    await waitForText(page, 'REAL NAME: Pasted name', 7);
    // The right button is the program's: it ends the form.
    await page.click('#canvas', { button: 'right' });
    check(await page.evaluate(() => window.contextPrevented()) === true, 'the browser\'s menu opens over the screen');
    await waitForText(page, 'acrynym', 1);
  },

  // The form's error tone is the program's: 750 Hz for 150 ms.
  async tone(run) {
    const page = await run.open(await run.serve());
    await page.evaluateOnNewDocument(() => {
      window.played = [];
      const start = OscillatorNode.prototype.start;
      OscillatorNode.prototype.start = function (...args) {
        window.played.push({ hertz: this.frequency.value, type: this.type });
        return start.apply(this, args);
      };
    });
    await page.reload();
    await toProgrammersForm(page);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.type('x');  // AGE takes digits alone
    await poll('a tone', () => page.evaluate(() => window.played.length > 0));
    const played = await page.evaluate(() => window.played);
    check(played.length === 1 && played[0].hertz === 750, 'the tone played: ' + JSON.stringify(played));
  },

  // The ordinary form given the answers of ANSWERS.json, to its download.
  async ordinaryForm(run, answers) {
    const page = await run.open(await run.serve() + '#form-view');
    await page.waitForSelector('input[name=position]', { visible: true });
    await page.click('input[name=position][value="' + answers.code + '"]');
    await page.click('#form-place button[type=submit]');
    await page.waitForSelector('#field-0', { visible: true });
    for (const [index, value] of answers.values.entries()) await page.type('#field-' + index, value);
    await page.click('#form-place button[type=submit]');
    await page.waitForSelector('#acronym', { visible: true });
    await page.type('#acronym', answers.acronym);
    await page.click('#form-place button[type=submit]');
    await poll('the written application', () => page.evaluate(() => window.appgenPage.files.length === 1));
    const name = await page.evaluate(() => window.appgenPage.files[0].name);
    await run.waitForFile(name);
  },
};

async function main() {
  const [pageDir, name, out, answersFile] = process.argv.slice(2);
  if (!out || !(name in Checks)) throw new Error('usage: page_checks.mjs PAGE_DIR CHECK OUT_DIR [ANSWERS.json]; checks: ' +
    Object.keys(Checks).join(', '));
  fs.mkdirSync(out, { recursive: true });
  const run = new Run(pageDir, out);
  const stop = setTimeout(() => {
    console.error('page_checks: ' + name + ' took longer than ' + CheckTimeoutMs + ' ms');
    if (run.browser) run.browser.process()?.kill('SIGKILL');
    process.exit(3);
  }, CheckTimeoutMs);
  try {
    const answers = answersFile ? JSON.parse(fs.readFileSync(answersFile, 'utf8')) : null;
    await Checks[name](run, answers);
    check(!run.problems || run.problems.length === 0, 'errors on the page: ' + (run.problems || []).join('; '));
  } finally {
    clearTimeout(stop);
    await run.close();
  }
}

main().catch((error) => {
  console.error('page_checks: ' + (error.stack || error));
  process.exit(1);
});
