// The game's page on a phone, in Debian's Chromium (headless, through
// puppeteer-core) emulating a touch screen: whole sessions played with taps
// and touch-holds only, upright and sideways; the picture and the controls
// shown whole at 360×640 and 640×360; swipes and a pinch on the picture that
// neither leave, scroll nor zoom the page; the game's texts in the live
// region for a screen reader, the countdown not at every change; after one
// visit the page started and played with the server gone, and a newly built
// page taking the place of the kept one; the archive for web hosts unpacked
// and served by a plain static server, where a desktop page seen only through
// a mouse says what the game needs, and Tab and Esc move the keyboard between
// the page's buttons and the game. Reports the figures: transfer size
// with everything, load to the first stroke online and offline, and the
// page's CPU during a run.
//
// usage: node tests/web/phone_test.mjs SITE_DIR ARCHIVE.zip

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer, { KnownDevices } from 'puppeteer-core';
import { check, failures, findChromium, pause, tableFile, targetInFrame, types } from './support.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const archive = path.resolve(process.argv[3] || 'build/web-build/orvane-web-1.0.0.zip');
async function until(test, ms, step = 100) {
  for (let waited = 0; ; waited += step) {
    const value = await test();
    if (value || waited >= ms) return value;
    await pause(step);
  }
}

// ---- A local server that can be stopped, started again and given a new build --------
let root = site;
const transferred = new Map();  // file -> its size compressed
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  // A page to come from, so that the game's page has one to go back to.
  if (name === '/before.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>before</title>');
    return;
  }
  const file = path.join(root, name === '/' ? 'index.html' : name);
  if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  const body = fs.readFileSync(file);
  transferred.set(path.relative(root, file), zlib.gzipSync(body, { level: 9 }).length);
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                            'Cache-Control': 'no-cache' });
  response.end(body);
});
const serve = port => new Promise(resolve => server.listen(port, '127.0.0.1', resolve));
const stop = () => new Promise(resolve => { server.close(resolve); server.closeAllConnections(); });
await serve(0);
const port = server.address().port;
const address = `http://127.0.0.1:${port}/`;

// ---- Debian's Chromium, as a phone ------------------------------------------------------
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-phone-'));
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                                         defaultViewport: null });
const phone = (width, height) => ({
  userAgent: KnownDevices['iPhone 13'].userAgent,
  viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
              isLandscape: width > height },
});

// Every line the live region was given, with the time it came.
function listen() {
  window.heard = [];
  new MutationObserver(changes => {
    for (const change of changes) {
      if (change.target.id !== 'reader') continue;
      for (const node of change.addedNodes) window.heard.push({ at: performance.now(), text: node.textContent });
    }
  }).observe(document, { childList: true, subtree: true });
}

async function phonePage(width, height) {
  const page = await browser.newPage();
  await page.emulate(phone(width, height));
  await page.evaluateOnNewDocument(listen);
  page.on('pageerror', error => console.log('page error:', error.message));
  return page;
}
const started = page => page.waitForFunction(
  () => window.orvaneStats && window.orvaneStats.firstStrokeMs !== null, { timeout: 20000 });
const heard = page => page.evaluate(() => window.heard.map(h => h.text));
const heardCount = (page, text) => page.evaluate(t => window.heard.filter(h => h.text.includes(t)).length, text);
// Waits until the live region has said `text` `times` times in all.
async function hear(page, text, ms = 20000, times = 1) {
  return until(async () => await heardCount(page, text) >= times, ms);
}

function centre(page, selector) {
  return page.$eval(selector, e => {
    const b = e.getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2, r: b.width / 2 };
  });
}
async function tap(page, selector) {
  await page.tap(selector);
  await pause(150);
}
const key = name => `#touch-keys button[aria-label^="${name}:"]`;

// Where the target stands across the camera frame, in shares of the frame
// from its centre (right positive); the phone's lines are three pixels thick.
const targetAt = async page => (await page.evaluate(targetInFrame, 6))?.x ?? null;

// The picture and the controls within the page, none over another, nothing to scroll.
function layout(page) {
  return page.evaluate(() => {
    const box = id => {
      const b = document.getElementById(id).getBoundingClientRect();
      return { l: b.left, t: b.top, r: b.right, b: b.bottom, w: b.width, h: b.height };
    };
    const [w, h] = [innerWidth, innerHeight];
    const canvas = box('screen'), pad = box('touch-pad'), keys = box('touch-keys');
    const inside = b => b.w > 0 && b.l >= -0.5 && b.t >= -0.5 && b.r <= w + 0.5 && b.b <= h + 0.5;
    const apart = (a, b) => a.r <= b.l + 0.5 || b.r <= a.l + 0.5 || a.b <= b.t + 0.5 || b.b <= a.t + 0.5;
    const buttons = [...document.querySelectorAll('#touch-keys button')].map(b => b.getBoundingClientRect());
    const scroller = document.scrollingElement;
    return {
      ok: document.documentElement.classList.contains('touch') && inside(canvas) && inside(pad) &&
          inside(keys) && apart(canvas, pad) && apart(canvas, keys) && apart(pad, keys) &&
          Math.abs(canvas.w / canvas.h - 4 / 3) < 0.01 && pad.w >= 120 &&
          buttons.every(b => b.width >= 44 && b.height >= 44) &&
          scroller.scrollHeight <= h && scroller.scrollWidth <= w,
      sizes: `canvas ${canvas.w.toFixed(0)}×${canvas.h.toFixed(0)}, pad ${pad.w.toFixed(0)}, ` +
             `keys ${keys.w.toFixed(0)}×${keys.h.toFixed(0)} in ${w}×${h}`,
    };
  });
}

// The table as the browser's database holds it, read without the game.
const tableText = page => page.evaluate(name => new Promise(resolve => {
  const request = indexedDB.open('/orvane');
  request.onsuccess = () => {
    const get = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(name);
    get.onsuccess = () => resolve(get.result
      ? String.fromCharCode(...Array.from(get.result.contents, b => b & 0xff)) : null);
    get.onerror = () => resolve(null);
  };
  request.onerror = () => resolve(null);
}), tableFile);

async function cpuShare(page, ms) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const read = async () => Object.fromEntries(
    (await client.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
  const before = await read();
  await pause(ms);
  const after = await read();
  await client.detach();
  return (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
}

// A name typed on the device's keyboard: the field tapped, the characters as
// a phone's keyboard gives them (no key events), a slip taken back.
async function typeName(page, name) {
  check(await until(() => page.$eval('#touch-type', e => e.classList.contains('wanted')), 5000),
        'where a name is asked the text field says so');
  await tap(page, '#touch-type');
  check(await page.evaluate(() => document.activeElement.id === 'touch-type'),
        'a tap on the text field gives it the keyboard');
  for (const c of name.slice(0, -1)) await page.keyboard.sendCharacter(c);
  await page.keyboard.sendCharacter('x');
  await page.keyboard.press('Backspace');
  await page.keyboard.sendCharacter(name.slice(-1));
  await pause(100);
  await page.keyboard.press('Enter');
}

// From the name to the end: the table, then the closing pages, each turned by Enter.
async function toTheEnd(page) {
  check(await hear(page, 'Press any key to continue', 8000), 'the table is read out with its prompt');
  await tap(page, key('Enter'));
  check(await hear(page, 'press any key to continue', 5000), 'the first closing page is read out');
  await tap(page, key('Enter'));
  check(await hear(page, 'Press any key to exit to DOS', 5000), 'the second closing page is read out');
  await tap(page, key('Enter'));
  check(await until(() => page.evaluate(() => window.orvaneStats.ended === 0), 5000),
        'the game ends, played by taps alone');
}

const figures = {};
const row = (name, numbers) => `"${name.padEnd(30)}",${numbers}\r\n`;
let page = null;
try {
  // ---- Upright, online: the first visit ---------------------------------------------
  page = await phonePage(360, 640);
  await page.goto(address + 'before.html');
  await page.goto(address);
  await started(page);
  figures.firstStrokeOnline = Math.round(await page.evaluate(() => window.orvaneStats.firstStrokeMs));
  const build = await page.evaluate(() => window.orvaneStats.build);
  let fit = await layout(page);
  check(fit.ok, `upright, the picture and the controls show whole, nothing to scroll (${fit.sizes})`);

  // Fingers on the picture: a swipe from its left edge to the right (a
  // browser's "back"), one down (its "reload"), and a pinch outwards.
  const screen = await page.$eval('#screen', e => {
    const b = e.getBoundingClientRect();
    return { l: b.left, t: b.top, w: b.width, h: b.height };
  });
  const drag = async (x0, y0, dx, dy) => {
    const finger = await page.touchscreen.touchStart(x0, y0);
    for (let i = 1; i <= 10; ++i) await finger.move(x0 + (dx * i) / 10, y0 + (dy * i) / 10);
    await finger.end();
  };
  await drag(screen.l + 4, screen.t + screen.h / 2, 0.9 * screen.w, 0);
  await drag(screen.l + screen.w / 2, screen.t + 4, 0, 0.9 * screen.h);
  const [mx, my] = [screen.l + screen.w / 2, screen.t + screen.h / 2];
  const one = await page.touchscreen.touchStart(mx - 10, my);
  const two = await page.touchscreen.touchStart(mx + 10, my);
  for (let i = 1; i <= 10; ++i) {
    await one.move(mx - 10 - 0.04 * screen.w * i, my);
    await two.move(mx + 10 + 0.04 * screen.w * i, my);
  }
  await one.end();
  await two.end();
  await pause(1500);
  const still = await page.evaluate(() => ({
    url: location.href, scale: visualViewport.scale, x: scrollX, y: scrollY,
    arrived: performance.getEntriesByType('navigation')[0].type }));
  check(still.url === address && still.arrived === 'navigate' && Math.abs(still.scale - 1) < 0.01 &&
        still.x === 0 && still.y === 0,
        `swipes and a pinch on the picture neither leave, scroll nor zoom the page (${JSON.stringify(still)})`);

  // The first run, steered by holds on the pad, to its impact.
  check(await hear(page, 'Press ESC to stop present run', 30000), 'the run\'s status line is read out');
  await pause(500);
  const pad = await centre(page, '#touch-pad');
  const before = await targetAt(page);
  // Away from the middle first when near it (the cross-hair hides a target
  // beneath it), towards it when near the frame's side.
  const side = before === null ? -1 : (Math.abs(before) < 0.25) === (before > 0) ? 1 : -1;
  const touch = await page.touchscreen.touchStart(pad.x + side * 0.8 * pad.r, pad.y);
  await pause(2000);
  const between = await targetAt(page);
  await touch.move(pad.x - side * 0.8 * pad.r, pad.y + 0.1 * pad.r);
  await pause(2000);
  await touch.end();
  const after = await targetAt(page);
  check(before !== null && between !== null && after !== null && side * (between - before) > 0.05 &&
        side * (between - after) > 0.05,
        `a touch held on the pad steers the target's picture that way, and back (${
          [before, between, after].map(x => x === null ? 'none' : x.toFixed(3)).join(', ')})`);
  figures.cpuRun = await cpuShare(page, 3000);
  check(await hear(page, 'BDA (Bomb Damage Assessment) indicates a', 45000), 'the run reaches its impact');
  await pause(400);
  const lines = await page.evaluate(() => window.heard);
  const verdict = lines.find(h => /indicates a (HIT|MISS)$/.test(h.text));
  check(verdict, `the verdict is read out (${verdict && verdict.text})`);
  const tree = await page.accessibility.snapshot({ root: await page.$('#reader'), interestingOnly: false });
  const names = [];
  (function walk(node) { if (!node) return; if (node.name) names.push(node.name); (node.children || []).forEach(walk); })(tree);
  // The tree has the text as a reader speaks it: its runs of blanks as one.
  check(names.some(n => /indicates a (HIT|MISS)/.test(n)) &&
        names.some(n => n.replace(/\s+/g, ' ').includes('Start a new run? (Enter Y or N; y or n)')),
        'the accessibility tree holds the verdict and the prompt');
  // The countdown: the first, then at most one every ten seconds, and the last five.
  const counts = lines.filter(h => /Impact in Sec\. at\s+T -/.test(h.text))
                      .map(h => ({ at: h.at, n: Number(h.text.match(/-\s*(-?\d+)$/)[1]) }));
  const spaced = counts.every((c, i) => i === 0 || c.n <= 5 || c.at - counts[i - 1].at >= 9500);
  check(counts.length >= 3 && counts.length <= 11 && spaced && counts.some(c => c.n <= 5) &&
        counts.some(c => c.n >= 29),
        `the countdown is read at most every ten seconds, then its last five (${counts.map(c => c.n).join(' ')})`);
  const withVerdict = verdict && verdict.text.endsWith('HIT') ? '1,1,100' : '1,0,0';

  await tap(page, key('N'));
  check(await hear(page, 'ENTER YOUR NAME FOR SCORE KEEPING', 5000), 'the name is asked for, and read out');
  await typeName(page, 'Ace');
  await toTheEnd(page);
  const firstTable = row('Ace', withVerdict);
  check(await until(async () => await tableText(page) === firstTable, 3000),
        `the table typed on the phone is stored (${JSON.stringify(await tableText(page))})`);

  // ---- Sideways, with the server gone --------------------------------------------
  check(await until(() => page.evaluate(async b => {
    const cache = (await caches.keys()).includes('orvane-' + b) && await caches.open('orvane-' + b);
    return cache && (await cache.keys()).length >= 10 && navigator.serviceWorker.controller !== null;
  }, build), 15000), 'after one visit the page is kept for playing offline');
  figures.transferKiB = [...transferred.values()].reduce((a, b) => a + b, 0) / 1024;
  const files = [...transferred.keys()];
  await stop();
  await page.setOfflineMode(true);
  await page.emulate(phone(640, 360));
  await page.reload({ waitUntil: 'domcontentloaded' });
  await started(page);
  figures.firstStrokeOffline = Math.round(await page.evaluate(() => window.orvaneStats.firstStrokeMs));
  check(await page.evaluate(() => window.orvaneStats.build) === build, 'without a server the kept build starts');
  fit = await layout(page);
  check(fit.ok, `sideways, the picture and the controls show whole, nothing to scroll (${fit.sizes})`);
  // Full screen takes the controls along.
  await tap(page, '#fullscreen');
  check(await until(() => page.evaluate(() => document.fullscreenElement === document.documentElement), 2000),
        'full screen on a touch screen is the whole page, the controls with the picture');
  await page.evaluate(() => document.exitFullscreen());
  // The table is shown at the start now, and offers to delete names: a name
  // it does not hold, typed on the device's keyboard, brings it back.
  check(await hear(page, 'Do you wish to delete any name (Y/N)', 30000),
        'offline, the game starts with the table and its question read out');
  await tap(page, key('Y'));
  check(await hear(page, 'Type the name you wish to delete', 3000), 'Y asks for the name to delete');
  await typeName(page, 'Zed');
  check(await hear(page, 'Do you wish to delete any name (Y/N)', 3000, 2),
        'a name the table does not hold brings the question back');
  await tap(page, key('N'));
  check(await hear(page, 'Press ESC to stop present run', 10000), 'offline, the run starts');
  await tap(page, key('Esc'));
  check(await hear(page, 'ESC pressed.  Start new run?  (Enter Y or N; y or n)', 3000),
        'Esc abandons the run, and the prompt is read out');
  await tap(page, key('Y'));
  check(await hear(page, 'Press ESC to stop present run', 3000, 2), 'Y starts a new run');
  // A touch held on Esc abandons the run as the key does.
  const esc = await centre(page, key('Esc'));
  const held = await page.touchscreen.touchStart(esc.x, esc.y);
  await pause(300);
  await held.end();
  check(await hear(page, 'ESC pressed.', 3000, 2), 'Esc held abandons the second run');
  await tap(page, key('N'));
  check(await hear(page, 'ENTER YOUR NAME FOR SCORE KEEPING', 5000), 'the name is asked for again');
  // A letter beyond ASCII: ö, the PC's code 0x94 in the table, read out as ö again.
  await typeName(page, 'Bö');
  check(await until(async () => (await heard(page)).some(line => line.startsWith('Bö ')), 5000),
        'the new row is read out with its ö');
  await toTheEnd(page);
  const secondTable = await until(async () => {
    const text = await tableText(page);
    return text && text.includes(row('B\x94', '2,0,0')) && text.includes(firstTable) ? text : null;
  }, 3000);
  check(secondTable, `offline, the table is stored with both names, ö in the PC's code page (${
    JSON.stringify(await tableText(page))})`);

  // ---- A newly built page -----------------------------------------------------------
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-next-'));
  fs.cpSync(site, next, { recursive: true });
  const nextBuild = build + 'n';
  for (const name of ['index.html', 'sw.js']) {
    const file = path.join(next, name);
    fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replaceAll(build, nextBuild));
  }
  root = next;
  await serve(port);
  await page.setOfflineMode(false);
  await page.reload({ waitUntil: 'domcontentloaded' });
  await started(page);
  check(await page.evaluate(() => window.orvaneStats.build) === nextBuild,
        'the next start plays the newly built page at once');
  check(await until(() => page.evaluate(async b => JSON.stringify(await caches.keys()) ===
                                                    JSON.stringify(['orvane-' + b]), nextBuild), 15000),
        'the new build is kept, and the old one dropped');
  await stop();
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'domcontentloaded' });
  await started(page);
  check(await page.evaluate(() => window.orvaneStats.build) === nextBuild,
        'without a server the newly built page starts');
  fs.rmSync(next, { recursive: true, force: true });
  await page.close();

  // ---- The archive, on a plain static server ---------------------------------------
  const unpacked = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-archive-'));
  execFileSync('python3', ['-m', 'zipfile', '-e', archive, unpacked]);
  const packed = fs.readdirSync(unpacked, { recursive: true }).sort();
  check(packed.includes('index.html') && packed.includes('README.txt') &&
        packed.includes('orvane.wasm') && !packed.includes('orvane-headless.js') &&
        fs.readFileSync(path.join(unpacked, 'README.txt'), 'utf8').includes('application/wasm'),
        `the archive holds the page and a README on serving it (${packed.join(' ')})`);
  const free = await new Promise(resolve => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port: p } = probe.address();
      probe.close(() => resolve(p));
    });
  });
  const plain = spawn('python3', ['-m', 'http.server', String(free), '--bind', '127.0.0.1',
                                  '--directory', unpacked], { stdio: 'ignore' });
  try {
    const hosted = `http://127.0.0.1:${free}/`;
    // A desktop page seen only through a mouse says what the game needs,
    // and offers the controls; Tab gives the keyboard to the page, Esc back.
    page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720 });
    await until(() => page.goto(hosted).then(() => true, () => false), 5000, 200);
    await started(page);
    const touchShown = () => page.evaluate(() => document.documentElement.classList.contains('touch'));
    check(!await touchShown(), 'a page without a touch screen shows no touch controls at first');
    await page.click('#screen');
    check(await until(() => page.$eval('#needs', e => !e.hidden), 2000),
          `a click on the picture says what the game needs (${await page.$eval('#needs', e => e.textContent)})`);
    await page.click('#needs button');
    check(await touchShown(), 'and offers the on-screen controls');
    const arrowKept = async () => {
      await page.evaluate(() => {
        window.lastArrow = null;
        window.addEventListener('keydown', e => { if (e.code === 'ArrowLeft') window.lastArrow = e.defaultPrevented; },
                                { once: true });
      });
      await page.keyboard.press('ArrowLeft');
      return page.evaluate(() => window.lastArrow);
    };
    const gameHad = await arrowKept();
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => document.activeElement.tagName);
    const pageHad = !await arrowKept();
    await page.keyboard.press('Escape');
    const back = await page.evaluate(() => document.activeElement.id);
    check(gameHad && focused === 'BUTTON' && pageHad && back === 'screen' && await arrowKept(),
          `Tab gives the keyboard to the page's buttons, Esc gives it back (${focused}, ${back})`);
    await page.close();

    // The phone's session on the unpacked page.
    page = await phonePage(360, 640);
    await until(() => page.goto(hosted).then(() => true, () => false), 5000, 200);
    await started(page);
    check(await hear(page, 'Press ESC to stop present run', 30000), 'the unpacked page runs');
    await tap(page, key('Esc'));
    await tap(page, key('N'));
    check(await hear(page, 'ENTER YOUR NAME FOR SCORE KEEPING', 5000), 'the unpacked page asks for a name');
    await typeName(page, 'Cy');
    await toTheEnd(page);
    check(await until(async () => await tableText(page) === row('Cy', '1,0,0'), 3000),
          'the unpacked page stores its table');
  } finally {
    plain.kill();
    fs.rmSync(unpacked, { recursive: true, force: true });
  }
  figures.files = files;
} finally {
  await browser.close();
  if (server.listening) await stop();
  fs.rmSync(profile, { recursive: true, force: true });
}

console.log(`phone page transfer with everything, gzip -9: ${figures.transferKiB.toFixed(1)} KiB ` +
            `(${figures.files.length} files)`);
console.log(`load to the title's first stroke on a phone: online ${figures.firstStrokeOnline} ms, ` +
            `offline from the kept build ${figures.firstStrokeOffline} ms`);
console.log(`main-thread CPU during a run on a phone: ${(100 * figures.cpuRun).toFixed(1)} % of a core`);
check(figures.transferKiB * 1024 <= 150000, 'the whole page stays within 150 KB compressed');
check(figures.cpuRun < 0.5, 'the phone\'s tab sleeps during a run');
if (failures.length) {
  console.log(`${failures.length} phone checks failed`);
  process.exit(1);
}
