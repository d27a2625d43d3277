// The game's page in a real browser: serves build/web on this machine, opens
// it in Debian's Chromium (headless, through puppeteer-core) and plays a whole
// session with real key events and a scripted game controller, plugged in
// while the game runs: the title, a run steered on the keyboard, Esc; the
// controller's A for a second run, Start to end it, B for "no"; a name with a
// composed letter, the table, the closing pages turned by the controller's
// held d-pad. Checks the canvas (the title's blue panel, the camera frame, a
// picture that runs or stands still), the keys kept from the browser, the
// screenshot key, the table in the browser's storage after a reload and after
// the browser was closed, and reports the page's figures: transfer size,
// load to the first stroke, main-thread CPU during a run and at the prompt.
//
// usage: node tests/web/browser_test.mjs SITE_DIR [PAGE_PICTURE.png]

import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { canvasDigest, check, failures, findChromium, pause, pictureLook, scriptedPad, tableFile,
         targetInFrame, types } from './support.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const pagePicture = process.argv[3];

// ---- A local server that counts what the page transfers -------------------------
const transferred = new Map();  // file -> its size compressed
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const file = path.join(site, name === '/' ? 'index.html' : name);
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  const body = fs.readFileSync(file);
  transferred.set(path.basename(file), zlib.gzipSync(body, { level: 9 }).length);
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                            'Cache-Control': 'no-store' });
  response.end(body);
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

// ---- Debian's Chromium --------------------------------------------------------------
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-chromium-'));
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-downloads-'));
async function launch() {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                            defaultViewport: { width: 960, height: 780 } });
}

// The standard layout's buttons.
const padA = 0, padB = 1, padY = 3, padStart = 9, padUp = 12, padDown = 13, padLeft = 14;

async function open(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(scriptedPad);
  page.on('pageerror', error => console.log('page error:', error.message));
  await page.goto(address);
  await page.waitForFunction(() => window.orvaneStats && window.orvaneStats.firstStrokeMs !== null,
                             { timeout: 15000 });
  return page;
}

const canvasLook = page => page.evaluate(pictureLook);


const targetAt = page => page.evaluate(targetInFrame);
async function pictureMoves(page, ms) {
  const before = await canvasDigest(page);
  await pause(ms);
  return before !== await canvasDigest(page);
}

async function cpuShare(page, ms) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const read = async () => {
    const { metrics } = await client.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map(m => [m.name, m.value]));
  };
  const before = await read();
  await pause(ms);
  const after = await read();
  await client.detach();
  return (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
}

function readTable(page) {
  return page.evaluate(name => {
    const fs = window.Module.FS;
    return fs.analyzePath(name).exists ? Array.from(fs.readFile(name)) : null;
  }, tableFile);
}

// The table as the browser's database holds it, read without the game.
function storedTable(page) {
  return page.evaluate(name => new Promise((resolve, reject) => {
    const request = indexedDB.open('/orvane');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const get = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(name);
      get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents, b => b & 0xff) : null);
      get.onerror = () => reject(get.error);
    };
  }), tableFile);
}

const figures = {};
let browser = await launch();
try {
  // ---- The title ------------------------------------------------------------------
  let page = await open(browser);
  figures.firstStrokeMs = Math.round(await page.evaluate(() => window.orvaneStats.firstStrokeMs));
  let look = null;
  for (let i = 0; i < 100; ++i) {
    look = await canvasLook(page);
    if (look.blue > 0.3) break;
    await pause(100);
  }
  check(look.blue > 0.3, `the title's blue panel fills the canvas (${(100 * look.blue).toFixed(0)} %)`);

  // Keys the browser would take reach the game instead.
  await page.evaluate(() => {
    window.keptFromBrowser = [];
    window.addEventListener('keydown', e => window.keptFromBrowser.push([e.code, e.defaultPrevented]));
  });

  // ---- A steered run ---------------------------------------------------------------
  for (let i = 0; i < 150; ++i) {
    look = await canvasLook(page);
    if (look.blue < 0.01 && look.frameLeft > 0 && look.frameRight > 0 && look.frameTop > 0) break;
    await pause(100);
  }
  check(look.blue < 0.01 && look.frameLeft > 0 && look.frameRight > 0 && look.frameTop > 0,
        `the camera frame is drawn (sides ${look.frameLeft}, ${look.frameRight}, top ${look.frameTop})`);
  for (const key of ['ArrowLeft', 'ArrowUp', 'Home', 'ArrowDown', 'F1', 'Backspace']) {
    await page.keyboard.press(key);
    await pause(120);
  }
  const kept = await page.evaluate(() => window.keptFromBrowser);
  check(kept.length === 6 && kept.every(([, prevented]) => prevented),
        `arrows, F1 and Backspace are kept from the browser (${JSON.stringify(kept)})`);
  if (pagePicture) await page.screenshot({ path: pagePicture });
  figures.cpuRun = await cpuShare(page, 3000);

  // The screenshot key: the 4:3 picture as a PNG download.
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.keyboard.down('Control');
  await page.keyboard.press('F5');
  await page.keyboard.up('Control');
  let shot = null;
  for (let i = 0; i < 50 && !shot; ++i) {
    await pause(100);
    shot = fs.readdirSync(downloads).find(name => /^orvane-\d{3}\.png$/.test(name));
  }
  const shotBytes = shot ? fs.readFileSync(path.join(downloads, shot)) : Buffer.alloc(0);
  check(shotBytes.length > 24 && shotBytes.readUInt32BE(16) === 1280 && shotBytes.readUInt32BE(20) === 960,
        `Ctrl+F5 downloads the 4:3 picture (${shot || 'nothing'})`);
  check(page.url() === address, 'Ctrl+F5 does not reload the page');

  // ---- Esc, then the controller: A, a run, Start, B; a name, the table ------------
  await page.keyboard.press('Escape');
  await pause(800);
  figures.cpuPrompt = await cpuShare(page, 3000);

  // A game controller, plugged in at the prompt.
  const hold = (button, down) => page.evaluate((b, d) => window.scriptedPad.button(b, d), button, down);
  const press = async button => {
    await hold(button, true);
    await pause(100);
    await hold(button, false);
    await pause(100);
  };
  await page.evaluate(() => window.scriptedPad.connect());
  const atPrompt = await canvasDigest(page);
  check(!await pictureMoves(page, 600), 'at the prompt the picture stands still');
  await press(padA);
  // The new run clears the prompt away at once.
  await pause(300);
  check(await canvasDigest(page) !== atPrompt, 'the controller\'s A answers "Y": a new run');
  // The d-pad and the stick steer as the cursor keys do, repeating while held: each
  // key moves the target's picture a 120th of the frame's width its way:
  // 16 keys in two seconds held, ten times what the drift can do meanwhile.
  // Towards the frame's middle first, so that the target stays in view.
  const stick = (x, y) => page.evaluate((sx, sy) => window.scriptedPad.stick(sx, sy), x, y);
  const steerLeft = async () => {
    await hold(padLeft, true);
    await pause(2000);
    await hold(padLeft, false);
    await pause(200);
  };
  const steerRight = async () => {
    await stick(0.9, -0.2);  // right, a little up: within the right's eighth
    await pause(2000);
    await stick(0.05, 0);  // back in the dead zone
    await pause(200);
  };
  const before = await targetAt(page);
  const leftFirst = !before || before.x > 0;
  await (leftFirst ? steerLeft : steerRight)();
  const between = await targetAt(page);
  await (leftFirst ? steerRight : steerLeft)();
  const after = await targetAt(page);
  const sign = leftFirst ? 1 : -1;
  check(before && between && after && sign * (before.x - between.x) > 0.07 &&
        sign * (after.x - between.x) > 0.07,
        `the d-pad held left and the stick pushed right steer the target's picture that way (${
          [before, between, after].map(p => p && p.x.toFixed(3)).join(', ')})`);
  await press(padStart);
  look = await canvasLook(page);
  // A run changes its countdown every second.
  check(!await pictureMoves(page, 1200) && look.frameLeft > 0 && look.frameTop > 0,
        'Start is Esc: the run stops at once with its picture in view');
  figures.cpuPadPrompt = await cpuShare(page, 2000);
  await press(padB);
  await pause(500);
  // Neither the d-pad, the stick nor Y (the keypad's 5) types into a name.
  await press(padUp);
  await press(padY);
  await stick(1, 0);
  await pause(100);
  await stick(0.1, 0);
  await pause(100);
  // A composed letter, as a dead key and E give it: the key event carries é.
  await page.keyboard.type('Ren');
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'é', code: 'KeyE', text: 'é' });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'é', code: 'KeyE' });
  // A letter the keyboard's map lacks, as X11 types it for an on-screen
  // keyboard: a key of no name, and the character in the keypress alone.
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Unidentified', code: '' });
  await cdp.send('Input.dispatchKeyEvent', { type: 'char', key: 'ë', text: 'ë' });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified', code: '' });
  await page.keyboard.type('ex');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');

  // Two runs: the keyboard's and the controller's; B's "N" asked for the name.
  const expected = [...Buffer.from('"Ren'), 0x82, 0x89,
                    ...Buffer.from('e' + ' '.repeat(24) + '",2,0,0\r\n')];
  let table = null;
  for (let i = 0; i < 30 && JSON.stringify(table) !== JSON.stringify(expected); ++i) {
    await pause(100);
    table = await readTable(page);
  }
  check(JSON.stringify(table) === JSON.stringify(expected),
        `the table holds the name typed, é and ë in the PC's code page (${table && JSON.stringify(Buffer.from(table).toString('latin1').trim())})`);
  // The save is written through to the database at once, while the game
  // shows the table.
  let stored = null;
  for (let i = 0; i < 30 && JSON.stringify(stored) !== JSON.stringify(expected); ++i) {
    stored = await storedTable(page);
    await pause(100);
  }
  check(JSON.stringify(stored) === JSON.stringify(expected),
        "the table is in the browser's database after the save");
  await pause(600);
  await page.keyboard.press('Space');
  // The d-pad held turns both closing pages: the first as it goes down, the
  // second through the game's own repeat half a second later.
  await pause(600);
  await hold(padDown, true);
  await pause(300);
  const endedBeforeRepeat = await page.evaluate(() => window.orvaneStats.ended !== null);
  let endedHeld = false;
  for (let i = 0; i < 30 && !endedHeld; ++i) {
    await pause(50);
    endedHeld = await page.evaluate(() => window.orvaneStats.ended !== null);
  }
  await hold(padDown, false);
  check(!endedBeforeRepeat && endedHeld,
        'the d-pad held repeats as a cursor key: it turns both closing pages');
  await page.waitForFunction(() => window.orvaneStats.ended !== null, { timeout: 5000 });
  check(await page.evaluate(() => window.orvaneStats.ended === 0 &&
                                  !document.getElementById('ended').hidden),
        'the page says the game has ended and offers another');

  // ---- The table kept: a reload, then the browser closed and opened again ------------
  // The offer has the keyboard once the game is over: Enter takes it, a
  // second after the offer (sooner it is the last page's key).
  check(await page.evaluate(() => document.activeElement === document.getElementById('again')),
        'the offer to play again has the keyboard');
  await pause(1100);
  await Promise.all([page.waitForNavigation({ timeout: 15000 }), page.keyboard.press('Enter')]);
  await page.waitForFunction(() => window.orvaneStats && window.orvaneStats.firstStrokeMs !== null,
                             { timeout: 15000 });
  check(JSON.stringify(await readTable(page)) === JSON.stringify(expected),
        'after a reload the game finds the table');
  await browser.close();
  browser = await launch();
  page = await open(browser);
  check(JSON.stringify(await readTable(page)) === JSON.stringify(expected),
        'after the browser was closed and opened again the game finds the table');

  // The picture follows the page's size, at 4:3, letterboxed.
  await page.setViewport({ width: 1200, height: 560 });
  await pause(300);
  const box = await page.evaluate(() => {
    const stage = document.getElementById('stage').getBoundingClientRect();
    const canvas = document.getElementById('screen').getBoundingClientRect();
    return { stage: [stage.left, stage.top, stage.width, stage.height],
             canvas: [canvas.left, canvas.top, canvas.width, canvas.height] };
  });
  const [sx, sy, sw, sh] = box.stage, [cx, cy, cw, ch] = box.canvas;
  check(Math.abs(cw / ch - 4 / 3) < 0.01 && Math.abs(ch - sh) <= 2 &&
        Math.abs(cx - sx - (sw - cw) / 2) <= 1 && Math.abs(cy - sy) <= 2,
        `a wide page shows the picture at 4:3, full height, centred (${JSON.stringify(box)})`);

  // The table moves between the desktop and the browser.
  await cdp.detach().catch(() => {});
  const pageCdp = await page.createCDPSession();
  await pageCdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#download-table');
  let downloaded = null;
  for (let i = 0; i < 50 && !downloaded; ++i) {
    await pause(100);
    if (fs.existsSync(path.join(downloads, 'ORVSA$4.DAT'))) {
      downloaded = fs.readFileSync(path.join(downloads, 'ORVSA$4.DAT'));
    }
  }
  check(downloaded && JSON.stringify([...downloaded]) === JSON.stringify(expected),
        'Download table saves the table\'s bytes');
  const desktopTable = path.join(path.dirname(new URL(import.meta.url).pathname),
                                 'sessions/mode2_deletion/start.dat');
  // The table has a row: the page asks before it replaces it.
  let question = null;
  page.once('dialog', dialog => { question = dialog.message(); dialog.accept(); });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-table')]);
  await chooser.accept([desktopTable]);
  const loaded = [...fs.readFileSync(desktopTable)];
  let inPage = null;
  for (let i = 0; i < 30 && JSON.stringify(inPage) !== JSON.stringify(loaded); ++i) {
    await pause(100);
    inPage = await storedTable(page);
  }
  check(JSON.stringify(inPage) === JSON.stringify(loaded), 'Load table stores a table from the desktop');
  check(question !== null && /1 player \(Renéëe\)/.test(question) && /start\.dat/.test(question),
        `Load table asks before it replaces the row (${question})`);
  await page.reload();
  await page.waitForFunction(() => window.orvaneStats && window.orvaneStats.firstStrokeMs !== null,
                             { timeout: 15000 });
  check(JSON.stringify(await readTable(page)) === JSON.stringify(loaded),
        'the next game finds the table loaded');
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(downloads, { recursive: true, force: true });
}

figures.transferKiB = [...transferred.values()].reduce((a, b) => a + b, 0) / 1024;
console.log(`page transfer, gzip -9: ${figures.transferKiB.toFixed(1)} KiB ` +
            `(${[...transferred].map(([f, n]) => `${f} ${(n / 1024).toFixed(1)}`).join(', ')})`);
console.log(`load to the title's first stroke: ${figures.firstStrokeMs} ms`);
console.log(`main-thread CPU during a run: ${(100 * figures.cpuRun).toFixed(1)} % of a core`);
console.log(`main-thread CPU at the new-run prompt: ${(100 * figures.cpuPrompt).toFixed(1)} % of a core`);
console.log(`main-thread CPU at the prompt with a controller: ${(100 * figures.cpuPadPrompt).toFixed(1)} % of a core`);
// Generous bounds: a page that spins instead of sleeping takes a whole core.
check(figures.cpuRun < 0.5, 'the tab sleeps during a run');
check(figures.cpuPrompt < 0.25, 'the tab sleeps at the prompt');
check(figures.cpuPadPrompt < 0.25, 'the tab sleeps at the prompt while it watches a controller');
if (failures.length) {
  console.log(`${failures.length} browser checks failed`);
  process.exit(1);
}
