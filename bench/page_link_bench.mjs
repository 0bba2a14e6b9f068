// The page against a server-side web terminal on a slow link: the time from
// the start of the navigation to the title's line on the screen, in
// headless Chromium whose network is held to 10 Mbit/s each way with 40 ms
// of latency. The page is served compressed by nginx (web/nginx.conf);
// the same program runs in a pseudo-terminal behind shellinabox. Both on
// 127.0.0.1 with their own configuration in a scratch folder, ended here.
// Also the weight of what the page loads, gzipped. One figure a line:
// name, value, unit, separated by tabs.
//
//   node bench/page_link_bench.mjs PAGE_DIR APPGEN [RUNS]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser } from '../web/tests/drive_page.mjs';

const [pageDir, appgen, runsText] = process.argv.slice(2);
if (!appgen) throw new Error('usage: page_link_bench.mjs PAGE_DIR APPGEN [RUNS]');
const runs = Number(runsText || 5);
const Link = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
const Title = 'Application Generator';
const StartMs = 10000, TitleMs = 30000;
const PageFiles = ['index.html', 'page.css', 'appgen.js', 'page.js', 'appgen.wasm'];
const ProgramFiles = ['appgen.js', 'page.js', 'appgen.wasm'];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port) {
  const deadline = Date.now() + StartMs;
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    await sleep(50);
  }
  throw new Error('nothing listens on port ' + port);
}

// nginx with the page's own configuration, on a port of its own.
async function startNginx(scratch) {
  const port = await freePort();
  const prefix = path.join(scratch, 'nginx');
  fs.mkdirSync(prefix, { recursive: true });
  // A copy that nginx's workers may read, whoever they run as.
  fs.cpSync(path.resolve(pageDir), path.join(prefix, 'page'), { recursive: true });
  for (const folder of [scratch, prefix, path.join(prefix, 'page')]) fs.chmodSync(folder, 0o755);
  const config = fs.readFileSync(new URL('../web/nginx.conf', import.meta.url), 'utf8')
    .replace('listen 127.0.0.1:8000;', 'listen 127.0.0.1:' + port + ';');
  fs.writeFileSync(path.join(prefix, 'nginx.conf'), config);
  const child = spawn('nginx', ['-e', 'stderr', '-p', prefix, '-c', path.join(prefix, 'nginx.conf')], { stdio: 'inherit' });
  await waitForPort(port);
  return { child, url: 'http://127.0.0.1:' + port + '/' };
}

// shellinabox running the terminal program for each visitor, without TLS.
async function startShellinabox(scratch) {
  const port = await freePort();
  const folder = path.join(scratch, 'applications');
  fs.mkdirSync(folder, { recursive: true });
  const uid = process.getuid(), gid = process.getgid();
  const service = '/:' + uid + ':' + gid + ':' + folder + ':' + path.resolve(appgen);
  const child = spawn('shellinaboxd', ['--disable-ssl', '--localhost-only', '--port=' + port, '--no-beep',
    '--service=' + service], { stdio: 'inherit' });
  await waitForPort(port);
  return { child, url: 'http://127.0.0.1:' + port + '/' };
}

// Milliseconds from the navigation's start until the page's text holds the
// title, on a fresh profile (nothing cached) over the slow link.
async function titleTime(browser, url, shown) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', { cacheDisabled: true });
  await session.send('Network.emulateNetworkConditions', Link);
  await page.evaluateOnNewDocument((title, test) => {
    const found = new Function('title', 'return ' + test);
    const look = () => {
      if (found(title)) window.benchTitleAt = performance.now();
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }, Title, shown);
  await page.goto(url);
  await page.waitForFunction(() => window.benchTitleAt, { timeout: TitleMs });
  const at = await page.evaluate(() => window.benchTitleAt);
  await context.close();
  return at;
}

const OnThePage = "window.appgenScreen && window.appgenScreen() && window.appgenScreen().rows[19].includes(title)";
const InTheTerminal = "document.body && document.body.innerText.replace(/\\u00a0/g, ' ').includes(title)";

function gzipped(file) {
  return zlib.gzipSync(fs.readFileSync(path.join(pageDir, file)), { level: 9 }).length;
}
const served = (file) => fs.statSync(path.join(pageDir, file + '.gz')).size;
const sum = (files, size) => files.reduce((total, file) => total + size(file), 0);

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'page-link-bench-'));
const servers = [];
let browser = null;
try {
  const nginx = await startNginx(scratch);
  servers.push(nginx.child);
  const shellinabox = await startShellinabox(scratch);
  servers.push(shellinabox.child);
  browser = await launchBrowser(scratch);
  const page = [], terminal = [];
  for (let i = 0; i < runs; i++) {
    page.push(await titleTime(browser, nginx.url, OnThePage));
    terminal.push(await titleTime(browser, shellinabox.url, InTheTerminal));
  }
  const line = (name, value, unit) => console.log(name + '\t' + value + '\t' + unit);
  line('10 Mbit/s, 40 ms: the page (nginx, compressed) to the title', median(page).toFixed(0), 'ms');
  line('10 Mbit/s, 40 ms: shellinabox to the title', median(terminal).toFixed(0), 'ms');
  line('page: everything it loads, as served (FILE.gz)', sum(PageFiles, served), 'bytes');
  line('page: wasm and scripts, as served (FILE.gz)', sum(ProgramFiles, served), 'bytes');
  line('page: everything it loads, gzip -9', sum(PageFiles, gzipped), 'bytes');
  line('page: wasm and scripts, gzip -9', sum(ProgramFiles, gzipped), 'bytes');
  for (const file of PageFiles) line('page: ' + file + ', as served, gzip -9', served(file) + ', ' + gzipped(file), 'bytes');
} finally {
  if (browser) await browser.close();
  for (const child of servers) child.kill('SIGTERM');
  fs.rmSync(scratch, { recursive: true, force: true });
}
