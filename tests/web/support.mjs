// What the page's browser tests share: a local server for the built site,
// Debian's Chromium through puppeteer-core, the checks' report, and the ways
// to drive and read the game's page.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const tableFile = '/orvane/ORVSA$4.DAT';
export const pause = ms => new Promise(resolve => setTimeout(resolve, ms));

export const failures = [];
export function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'}  ${what}`);
  if (!condition) failures.push(what);
}

// The content types of the site's files, as a web host should send them.
export const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                       '.wasm': 'application/wasm', '.png': 'image/png',
                       '.webmanifest': 'application/manifest+json',
                       '.txt': 'text/plain; charset=utf-8' };

// Serves the site; `routes` may answer some paths itself (a damaged file, a
// missing one): a function of the path giving [status, body, type] or null.
export async function serve(site, routes = () => null) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const own = routes(name);
    if (own) {
      response.writeHead(own[0], { 'Content-Type': own[2] || 'application/octet-stream',
                                   'Cache-Control': 'no-store' });
      response.end(own[1]);
      return;
    }
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    response.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (fs.existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium found (set CHROMIUM)');
}

// Headless Chromium on a profile of its own. `throttled`: with the browser's
// own slowing of hidden tabs, which puppeteer turns off unless told.
export async function launch({ throttled = false } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, args,
    defaultViewport: { width: 800, height: 640 },
    ignoreDefaultArgs: throttled ? ['--disable-background-timer-throttling',
                                    '--disable-backgrounding-occluded-windows',
                                    '--disable-renderer-backgrounding'] : [],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A scripted game controller in the Gamepad API's standard layout (headless
// Chromium has none), connected once the page calls scriptedPad.connect().
export function scriptedPad() {
  const pad = { id: 'scripted pad', index: 0, connected: false, mapping: 'standard', timestamp: 0,
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
                axes: [0, 0, 0, 0] };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true, value: () => [pad.connected ? pad : null, null, null, null] });
  window.scriptedPad = {
    connect() {
      pad.connected = true;
      const event = new Event('gamepadconnected');
      event.gamepad = pad;
      window.dispatchEvent(event);
    },
    button(index, down) {
      pad.buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    },
    stick(x, y) {
      pad.axes[0] = x; pad.axes[1] = y;
      pad.timestamp = performance.now();
    },
  };
}

export function started(page, timeout = 20000) {
  return page.waitForFunction(() => window.orvaneStats && window.orvaneStats.firstStrokeMs !== null,
                              { timeout });
}

// A page of the game, its first stroke drawn; `before` runs in it first.
export async function open(browser, address, before = null) {
  const page = await browser.newPage();
  if (before) await page.evaluateOnNewDocument(before);
  page.on('pageerror', error => console.log('page error:', error.message));
  await page.goto(address);
  await started(page);
  return page;
}

export const stats = page => page.evaluate(() => ({ ...window.orvaneStats }));

// The game's own copy of the table (its files in memory).
export function readTable(page) {
  return page.evaluate(name => {
    const fs = window.Module.FS;
    return fs.analyzePath(name).exists ? Array.from(fs.readFile(name)) : null;
  }, tableFile);
}

// The table as the browser's storage holds it, read without the game.
export function storedTable(page) {
  return page.evaluate(name => new Promise((resolve, reject) => {
    const request = indexedDB.open('/orvane');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(null); return; }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(name);
      get.onsuccess = () => {
        db.close();
        resolve(get.result ? Array.from(get.result.contents, b => b & 0xff) : null);
      };
      get.onerror = () => reject(get.error);
    };
  }), tableFile);
}

// Puts a table in the browser's storage, as the page keeps it.
export function storeTable(page, bytes) {
  return page.evaluate((name, contents) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/orvane', 21);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
    };
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction('FILE_DATA', 'readwrite');
      transaction.objectStore('FILE_DATA').put(
        { timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(contents) }, name);
      transaction.oncomplete = () => { db.close(); resolve(); };
      transaction.onerror = () => reject(transaction.error);
    };
  }), tableFile, bytes);
}

// The names in a table's bytes, in its order, blanks cut.
export function namesIn(bytes) {
  if (!bytes) return [];
  return Buffer.from(bytes).toString('latin1').split('\r\n').filter(Boolean)
    .map(line => line.replace(/^"([^"]*)".*$/, '$1').trimEnd());
}

// A table of these names, one run and one hit each, as the game writes it.
export function tableOf(names) {
  return [...Buffer.from(names.map(n => `"${n.padEnd(30)}",1,1,100\r\n`).join(''), 'latin1')];
}

// From wherever the game is, to the name prompt after a run: Esc ends the
// title's pause and abandons a run, N declines to delete a name and to fly
// again. The line typed so far is taken back (Esc) once there.
export async function toNamePrompt(page, timeout = 30000) {
  // Only the tab in front plays: a hidden one pauses.
  await page.bringToFront();
  const end = Date.now() + timeout;
  while (!(await stats(page)).typing) {
    if (Date.now() > end) throw new Error('the name prompt did not come');
    await page.keyboard.press('Escape');
    await pause(60);
    if ((await stats(page)).typing) break;
    await page.keyboard.press('n');
    await pause(140);
  }
  await pause(50);
  await page.keyboard.press('Escape');
  await pause(50);
}

// In the page: the canvas in shares of its pixels, the title's blue and the
// bright pixels along the lines where the camera frame's sides and top
// should be (and between the sides, where no line is).
export function pictureLook() {
  const canvas = document.getElementById('screen');
  const { width, height } = canvas;
  const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
  const bright = (x, y) => {
    const i = 4 * (Math.floor(y) * width + Math.floor(x));
    return data[i] > 180 && data[i + 1] > 180 && data[i + 2] > 180;
  };
  let blue = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] < 60 && data[i + 1] < 60 && data[i + 2] > 120) ++blue;
  }
  const brightIn = (x0, x1, y0, y1) => {
    let n = 0;
    for (let y = y0 * height; y < y1 * height; ++y) {
      for (let x = x0 * width; x < x1 * width; ++x) n += bright(x, y);
    }
    return n;
  };
  return {
    blue: blue / (width * height),
    // Across the upper middle of the view: the frame's left and right sides.
    frameLeft: brightIn(0.1, 0.35, 0.25, 0.26), frameRight: brightIn(0.65, 0.9, 0.25, 0.26),
    // Down the middle above the cross-hair: the frame's top.
    frameTop: brightIn(0.49, 0.51, 0, 0.12), inside: brightIn(0.4, 0.6, 0.25, 0.26),
  };
}

// In the page: a digest of the canvas's pixels, to tell a running game from
// one that waits with its picture standing still.
export function pictureDigest() {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let h = 2166136261;
  for (let i = 0; i < data.length; i += 4) {
    h = Math.imul(h ^ (data[i] | data[i + 1] << 8 | data[i + 2] << 16), 16777619);
  }
  return h >>> 0;
}
export const canvasDigest = page => page.evaluate(pictureDigest);

// In the page: where the target stands in the camera frame, the middle of
// the bright pixels inside the frame but off its sides and the cross-hair, in
// shares of the frame's width and height from its centre (right and down
// positive), or null. `arm`: how far across, in the canvas's pixels, the
// cross-hair's arms are left out. The world window is (-1.9, -1.5) to
// (1.9, 1.1), the frame (-1, -1) to (1, 1).
export function targetInFrame(arm = 4) {
  const canvas = document.getElementById('screen');
  const { width, height } = canvas;
  const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
  const left = (0.9 / 3.8) * width, right = (2.9 / 3.8) * width;
  const top = (0.1 / 2.6) * height, bottom = (2.1 / 2.6) * height;
  const cx = (left + right) / 2, cy = (top + bottom) / 2;
  const fw = right - left, fh = bottom - top;
  let n = 0, sx = 0, sy = 0;
  for (let y = Math.ceil(top + 0.01 * fh); y < bottom - 0.01 * fh; ++y) {
    for (let x = Math.ceil(left + 0.01 * fw); x < right - 0.01 * fw; ++x) {
      const dx = Math.abs(x - cx), dy = Math.abs(y - cy);
      // The cross-hair's arms, a tenth of the frame long each way.
      if ((dx < arm && dy < 0.07 * fh) || (dy < arm && dx < 0.07 * fw)) continue;
      const i = 4 * (y * width + x);
      if (data[i] > 180 && data[i + 1] > 180 && data[i + 2] > 180) { ++n; sx += x; sy += y; }
    }
  }
  return n ? { x: (sx / n - cx) / fw, y: (sy / n - cy) / fh } : null;
}
