// The game's page in the three engines players open it in: Chromium (Chrome,
// Edge), Firefox, and WebKit (Safari, every browser on an iPhone or iPad).
// One whole session, written down once as a list of steps, is played in each
// engine with real key events: the title, a run steered with the arrows, full
// screen and Esc there, the prompt, a name, the table, the closing pages, the
// offer to play again and the table found after the reload. Each engine must show no error on
// the page and throw nothing uncaught. Debian's packages: chromium and
// firefox-esr through puppeteer-core (DevTools and WebDriver BiDi), WebKitGTK's
// MiniBrowser through WebKitWebDriver, the W3C WebDriver over HTTP, on an X
// server of its own (Xvfb). The longer scenarios are Chromium's alone
// (browser_test.mjs and its neighbours; see README.md here).
//
// usage: node tests/web/engines_test.mjs SITE_DIR [chromium|firefox|webkit ...]

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { launch, pause, pictureDigest, pictureLook, serve, tableFile, targetInFrame } from './support.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const engines = process.argv.length > 3 ? process.argv.slice(3) : ['chromium', 'firefox', 'webkit'];
const viewport = { width: 960, height: 780 };

const failures = [];
let engineName = '';
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'}  ${engineName}: ${what}`);
  if (!condition) failures.push(`${engineName}: ${what}`);
}

// ---- A local server; the page gets a watcher for what it throws ------------------
// The watcher is the page's first script, so it hears every uncaught
// exception, rejected promise, console.error and file that failed to load, in
// every engine alike (WebDriver has no console of its own to read). It gives
// an error as its message and where it was thrown: Firefox's stack names no
// message, Chromium's names it first.
const watcher = `<script>(() => {
const errors = [];
window.engineTest = { errors };
const described = (error, otherwise) => error instanceof Error
  ? error + ' at ' + ((error.stack || '').split('\\n').find(line => /:\\d+:\\d+/.test(line)) || '?').trim()
  : String(error === undefined ? otherwise : error);
addEventListener('error', e => errors.push(e instanceof ErrorEvent
  ? 'uncaught ' + described(e.error, e.message)
  : 'failed to load ' + (e.target.src || e.target.href || e.target.tagName)), true);
addEventListener('unhandledrejection', e => errors.push('unhandled rejection ' + described(e.reason)));
const consoleError = console.error;
console.error = (...what) => { errors.push('console.error: ' + what.join(' ')); consoleError.apply(console, what); };
})();</script>`;
const { server, address } = await serve(site, name => {
  if (name !== '/' && name !== '/index.html') return null;
  const page = fs.readFileSync(path.join(site, 'index.html')).toString();
  return [200, page.replace(/<head>/i, match => match + watcher), 'text/html'];
});

// ---- The drivers: one face for every engine ---------------------------------------
// open(url), evaluate(function, ...args) (its result as JSON; a promise is
// awaited), down(key) / up(key) with the key names of the W3C's key values
// and puppeteer's ('ArrowLeft', 'Escape', 'Space', 'n'), click(selector) with
// the pointer, close().

// The first of these programs there is: a full path as it is, a name on PATH.
function which(names) {
  for (const name of names) {
    if (path.isAbsolute(name)) {
      if (fs.existsSync(name)) return name;
      continue;
    }
    for (const dir of (process.env.PATH || '').split(':')) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  return null;
}

async function puppeteerDriver(engine) {
  let browser, profile = null;
  if (engine === 'chromium') {
    browser = await launch();
  } else {
    const executablePath = process.env.FIREFOX || which(['firefox-esr', 'firefox']);
    if (!executablePath) throw new Error('no firefox-esr found (set FIREFOX)');
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-firefox-'));
    browser = await puppeteer.launch({ browser: 'firefox', protocol: 'webDriverBiDi', executablePath,
                                       headless: true, userDataDir: profile, defaultViewport: viewport });
  }
  // Puppeteer's names for Firefox lack Space, and its Enter is the keypad's:
  // the W3C's key values for the main keys, as a player presses them.
  const named = key => engine === 'firefox' && webdriverKeys[key] ? webdriverKeys[key] : key;
  const version = await browser.version();
  const page = (await browser.pages())[0] || await browser.newPage();
  await page.setViewport(viewport);
  return {
    version,
    open: url => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    down: key => page.keyboard.down(named(key)),
    up: key => page.keyboard.up(named(key)),
    click: selector => page.click(selector),
    async close() {
      await browser.close();
      if (profile) fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The W3C WebDriver's key values for the keys that have no character.
const webdriverKeys = { Backspace: '\uE003', Tab: '\uE004', Enter: '\uE006', Shift: '\uE008',
                        Control: '\uE009', Alt: '\uE00A', Escape: '\uE00C', Space: '\uE00D',
                        PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011',
                        ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
                        ArrowDown: '\uE015', F1: '\uE031' };

// The X servers and drivers started here, ended here also when the test is
// interrupted (puppeteer ends its own browsers).
const children = new Set();
function ours(child) {
  children.add(child);
  child.on('exit', () => children.delete(child));
  return child;
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    for (const child of children) child.kill();
    process.exit(130);
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// An X server of its own, away from the low display numbers every server
// tries first; Xvfb writes its display's number once it is ready.
async function startXvfb() {
  const first = 100 + (process.pid % 800);
  for (let n = first; n < first + 40; ++n) {
    const xvfb = ours(spawn('Xvfb', [`:${n}`, '-displayfd', '3', '-screen', '0', '1280x1024x24',
                                '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }));
    const number = await new Promise(resolve => {
      let text = '';
      xvfb.stdio[3].on('data', chunk => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      xvfb.on('exit', () => resolve(''));
      xvfb.on('error', () => resolve(''));
    });
    if (number) return { display: `:${number}`, process: xvfb };
  }
  throw new Error('no display for Xvfb');
}

async function webkitDriver() {
  const driverBinary = process.env.WEBKIT_WEBDRIVER || which(['WebKitWebDriver']);
  const browserBinary = process.env.MINIBROWSER ||
    which(['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
           '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser', 'MiniBrowser']);
  if (!driverBinary || !browserBinary) throw new Error('no WebKitWebDriver and MiniBrowser (webkit2gtk-driver)');
  const x = await startXvfb();
  let driver = null, driverLog = '', base = '';
  const stop = () => { if (driver) driver.kill(); x.process.kill(); };
  async function call(method, route, body) {
    const response = await fetch(base + route, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body) });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${method} ${route}: ${answer.value && answer.value.error}: ${
        answer.value && answer.value.message}`);
    }
    return answer.value;
  }
  try {
    // The driver ends at once if another program took its port meanwhile:
    // then another port.
    for (let attempt = 0; !driver; ++attempt) {
      const port = await freePort();
      const started = ours(spawn(driverBinary, [`--port=${port}`], {
        env: { ...process.env, DISPLAY: x.display }, stdio: ['ignore', 'ignore', 'pipe'] }));
      let ended = false;
      started.on('exit', () => { ended = true; });
      driverLog = '';
      started.stderr.on('data', chunk => { driverLog += chunk; });
      base = `http://127.0.0.1:${port}`;
      for (let i = 0; !ended; ++i) {
        try {
          if ((await call('GET', '/status')).ready) { driver = started; break; }
        } catch (error) {
          if (i > 200) {
            started.kill();
            throw new Error(`WebKitWebDriver did not start: ${error.message} ${driverLog}`);
          }
        }
        await pause(50);
      }
      if (!driver && attempt >= 4) throw new Error(`WebKitWebDriver ended: ${driverLog}`);
    }
    const session = await call('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: browserBinary, args: ['--automation'] } } } });
    const id = session.sessionId;
    await call('POST', `/session/${id}/window/rect`, viewport);
    const key = (type, name) => call('POST', `/session/${id}/actions`, { actions: [
      { type: 'key', id: 'keyboard', actions: [{ type, value: webdriverKeys[name] || name }] }] });
    return {
      version: `${session.capabilities.browserName} ${session.capabilities.browserVersion}`,
      open: url => call('POST', `/session/${id}/url`, { url }),
      evaluate: (fn, ...args) => call('POST', `/session/${id}/execute/sync`,
                                      { script: `return (${fn}).apply(null, arguments);`, args }),
      down: name => key('keyDown', name),
      up: name => key('keyUp', name),
      async click(selector) {
        const element = await call('POST', `/session/${id}/element`, { using: 'css selector', value: selector });
        await call('POST', `/session/${id}/element/${Object.values(element)[0]}/click`, {});
      },
      async close() {
        await call('DELETE', `/session/${id}`).catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

const drivers = { chromium: () => puppeteerDriver('chromium'), firefox: () => puppeteerDriver('firefox'),
                  webkit: webkitDriver };

// ---- What the page shows, read in the page ----------------------------------------
// Where the target stands across the camera frame, in shares of the frame
// from its centre (right positive).
const targetAt = async page => (await page.evaluate(targetInFrame))?.x ?? null;

// What the page says and what it has heard thrown.
function pageState() {
  const text = id => document.getElementById(id).textContent.trim();
  return { started: document.getElementById('loading').hidden, loading: text('loading'),
           status: text('status'), ended: window.orvaneStats ? window.orvaneStats.ended : null,
           endedShown: !document.getElementById('ended').hidden, endedText: text('ended-text'),
           offerHasKeys: document.activeElement === document.getElementById('again'),
           fullScreen: document.fullscreenElement ? document.fullscreenElement.id : null,
           errors: window.engineTest ? window.engineTest.errors : ['the watcher is missing'] };
}

// The table as the game reads it, and as the browser's database holds it.
function tables(name) {
  const game = window.Module.FS.analyzePath(name).exists ? Array.from(window.Module.FS.readFile(name)) : null;
  return new Promise(resolve => {
    const request = indexedDB.open('/orvane');
    request.onerror = () => resolve({ game, stored: 'no database: ' + request.error });
    request.onsuccess = () => {
      const get = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(name);
      get.onsuccess = () => {
        request.result.close();
        resolve({ game, stored: get.result ? Array.from(get.result.contents, b => b & 0xff) : null });
      };
      get.onerror = () => resolve({ game, stored: 'unreadable: ' + get.error });
    };
  });
}

// The page's APIs that engines have or lack, for the report.
// Pairs, as WebDriver's JSON keeps no order of an object's keys.
function features() {
  return [
    ['keyboard lock', !!(navigator.keyboard && navigator.keyboard.lock)],
    ['web locks', !!navigator.locks], ['service workers', 'serviceWorker' in navigator],
    ['full screen', !!document.documentElement.requestFullscreen],
    ['gamepads', !!navigator.getGamepads],
    ['persistent storage', !!(navigator.storage && navigator.storage.persist)],
    ['touch events', 'ontouchstart' in window], ['a secure context', window.isSecureContext],
    ['a service worker in control', !!(navigator.serviceWorker && navigator.serviceWorker.controller)],
    ['the page shown', document.visibilityState === 'visible'], ['the focus', document.hasFocus()],
  ];
}

// ---- The session, one list of steps for every engine -----------------------------
// A step does something (keys pressed one after another, `gap` ms apart, a
// click, or the arrows held to steer), then waits up to `within` ms for what
// it expects; the session goes on past a step that failed only if it says
// `goOn`. The expectations read the page through the driver; each says what
// it saw.
const ready = () => window.orvaneStats && window.orvaneStats.firstStrokeMs !== null && !window.reloading;
const expected = [...Buffer.from('"Ren' + ' '.repeat(27) + '",1,0,0\r\n')];
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const printable = bytes => (Array.isArray(bytes) ? JSON.stringify(Buffer.from(bytes).toString('latin1').trim()) : String(bytes));

const expectations = {
  async loaded(page) {
    return { ok: await page.evaluate(ready), saw: 'the first stroke' };
  },
  async title(page) {
    const look = await page.evaluate(pictureLook);
    return { ok: look.blue > 0.3, saw: `${(100 * look.blue).toFixed(0)} % blue` };
  },
  async camera(page) {
    const l = await page.evaluate(pictureLook);
    return { ok: l.blue < 0.01 && l.frameLeft > 0 && l.frameRight > 0 && l.frameTop > 0,
             saw: `sides ${l.frameLeft}, ${l.frameRight}, top ${l.frameTop}` };
  },
  async keptFromBrowser(page, state) {
    const kept = await page.evaluate(() => window.keptFromBrowser);
    return { ok: kept.length === state.pressed && kept.every(([, prevented]) => prevented),
             saw: JSON.stringify(kept) };
  },
  // The picture answers the key: it changes, then stands still.
  async answered(page, state) {
    const now = await page.evaluate(pictureDigest);
    await pause(250);
    const then = await page.evaluate(pictureDigest);
    return { ok: now !== state.before && now === then,
             saw: now === state.before ? 'the same picture' : now === then ? 'a new picture' : 'a picture still changing' };
  },
  // Full screen, or where the engine refuses it the page's sentence.
  async fullScreen(page, state, step) {
    const s = await page.evaluate(pageState);
    const refused = step.refusedIn.includes(engineName) && /^No full screen: ./.test(s.status);
    return { ok: s.fullScreen === 'stage' || refused,
             saw: `full screen: ${s.fullScreen}, status line "${s.status}"` };
  },
  async windowed(page) {
    const s = await page.evaluate(pageState);
    return { ok: s.fullScreen === null, saw: `full screen: ${s.fullScreen}, status line "${s.status}"` };
  },
  async standsStill(page) {
    const before = await page.evaluate(pictureDigest);
    await pause(1200);
    const after = await page.evaluate(pictureDigest);
    const look = await page.evaluate(pictureLook);
    return { ok: before === after && look.frameLeft > 0 && look.frameTop > 0,
             saw: before === after ? 'still, the frame in view' : 'a picture still running' };
  },
  async saved(page) {
    const { game, stored } = await page.evaluate(tables, tableFile);
    return { ok: same(game, expected) && same(stored, expected),
             saw: `the game's ${printable(game)}, the database's ${printable(stored)}` };
  },
  async ended(page) {
    const s = await page.evaluate(pageState);
    return { ok: s.ended === 0 && s.endedShown && s.endedText === 'The game has ended.' && s.offerHasKeys,
             saw: `status ${s.ended}, "${s.endedText}"${s.offerHasKeys ? ', the offer has the keys' : ''}` };
  },
  async reloadedTable(page) {
    if (!await page.evaluate(ready)) return { ok: false, saw: 'no reload' };
    const { game } = await page.evaluate(tables, tableFile);
    return { ok: same(game, expected), saw: printable(game) };
  },
};

const session = [
  { say: "the page loads and draws", expect: 'loaded', within: 20000 },
  { say: "the title's blue panel fills the canvas", expect: 'title', within: 10000 },
  { say: 'a run: the camera frame', expect: 'camera', within: 15000 },
  { say: 'the arrows, Home, F1 and Backspace are the game\'s, not the browser\'s',
    keys: ['ArrowLeft', 'ArrowUp', 'Home', 'ArrowDown', 'F1', 'Backspace'], gap: 120,
    expect: 'keptFromBrowser', within: 2000, goOn: true },
  { say: 'an arrow held steers the target\'s picture its way, one and then the other', steer: 2000 },
  // Firefox refuses every request for full screen from a page its WebDriver
  // drives (nor has the page the focus there): what the page does then is the
  // path tested in Firefox.
  { say: 'Alt+Enter fills the screen with the picture (Firefox: the page says it has none)',
    keys: ['Alt+Enter'], expect: 'fullScreen', refusedIn: ['firefox'], within: 3000, goOn: true },
  { say: 'Esc in full screen', escapeInFullScreen: true },
  { say: 'Esc stops the run at once, its picture in view', expect: 'standsStill', within: 3000 },
  { say: 'N at the prompt asks for a name', keys: ['n'], expect: 'answered', within: 3000 },
  { say: 'the name typed is shown', keys: ['R', 'e', 'n'], gap: 60, expect: 'answered', within: 3000 },
  { say: 'Enter saves the table, in the game and in the browser\'s database', keys: ['Enter'],
    expect: 'saved', within: 5000 },
  { say: 'Space turns the table', keys: ['Space'], expect: 'answered', within: 3000 },
  { say: 'Space turns the first closing page', keys: ['Space'], expect: 'answered', within: 3000 },
  { say: 'Space after the last closing page: the page says the game has ended and offers another',
    keys: ['Space'], expect: 'ended', within: 5000 },
  // A click, not Enter: Firefox takes no button's default action from the
  // keys its WebDriver makes (browser_test.mjs presses Enter in Chromium).
  { say: 'Play again clicked: after the reload the game finds the table', reload: true,
    click: '#again', expect: 'reloadedTable', within: 20000 },
];

// Keys one after another; 'Alt+Enter' holds Alt while Enter goes down and up.
async function press(page, keys, gap) {
  for (const chord of keys) {
    const held = chord.length > 1 ? chord.split('+') : [chord];
    for (const key of held) await page.down(key);
    for (const key of held.reverse()) await page.up(key);
    if (gap) await pause(gap);
  }
}

// Holds an arrow: the game makes the PC's repeats while it is down.
async function hold(page, key, ms) {
  await page.down(key);
  await pause(ms);
  await page.up(key);
  await pause(200);
}

// What the game has printed, as the page's screen reader hears it.
const heardEscape = page => page.evaluate(() => {
  const reader = document.getElementById('reader');
  return /ESC pressed/.test(reader ? reader.textContent : '');
});

// Esc in full screen is the game's where the page can lock the key (Keyboard
// Lock, Chromium's alone); elsewhere the browser takes the first Esc to leave
// full screen, and the next one is the game's. Out of full screen (Firefox
// here) the first is the game's.
async function escapeInFullScreen(page) {
  const before = await page.evaluate(() => ({ full: !!document.fullscreenElement,
                                              lock: !!(navigator.keyboard && navigator.keyboard.lock) }));
  await press(page, ['Escape']);
  if (before.full && !before.lock) {
    await pause(1000);
    const s = await page.evaluate(pageState);
    const heard = await heardEscape(page);
    check(s.fullScreen === null && !heard, `without Keyboard Lock the first Esc leaves full screen and the game hears nothing (${
      s.fullScreen ? 'still full screen' : 'windowed'}${heard ? ', the game heard it' : ''})`);
    await press(page, ['Escape']);
  }
  let heard = false;
  for (let i = 0; i < 30 && !heard; ++i) {
    await pause(100);
    heard = await heardEscape(page);
  }
  const s = await page.evaluate(pageState);
  if (before.full && before.lock) {
    check(heard && s.fullScreen === 'stage', `with Keyboard Lock Esc in full screen is the game's: "ESC pressed", still full screen (${
      heard ? 'heard' : 'not heard'}, full screen: ${s.fullScreen})`);
    await press(page, ['Alt+Enter']);
    let windowed = false;
    for (let i = 0; i < 30 && !windowed; ++i) {
      await pause(100);
      windowed = (await page.evaluate(pageState)).fullScreen === null;
    }
    check(windowed, 'Alt+Enter at the prompt gives the window back');
  } else {
    check(heard && s.fullScreen === null, `${before.full ? 'the next' : 'out of full screen the first'} Esc is the game's: "ESC pressed" (${
      heard ? 'heard' : 'not heard'}, full screen: ${s.fullScreen})`);
  }
}

async function steer(page, step) {
  const before = await targetAt(page);
  // Towards the frame's middle first, so that the target stays in view.
  const leftFirst = before === null || before > 0;
  const [first, second] = leftFirst ? ['ArrowLeft', 'ArrowRight'] : ['ArrowRight', 'ArrowLeft'];
  await hold(page, first, step.steer);
  const between = await targetAt(page);
  await hold(page, second, step.steer);
  const after = await targetAt(page);
  const sign = leftFirst ? 1 : -1;
  // 16 steps of a 120th of the frame in two seconds held, ten times the drift.
  check(before !== null && between !== null && after !== null && sign * (before - between) > 0.07 &&
        sign * (after - between) > 0.07,
        `${step.say} (${[before, between, after].map(x => x === null ? 'none' : x.toFixed(3)).join(', ')})`);
}

async function play(engine) {
  engineName = engine;
  const started = Date.now();
  let page;
  try {
    page = await drivers[engine]();
  } catch (error) {
    check(false, `the browser starts (${error.message})`);
    return;
  }
  console.log(`---- ${engine}: ${page.version}`);
  try {
    await page.open(address);
    const state = { pressed: 0, before: 0 };
    for (const step of session) {
      if (step.steer) {
        await steer(page, step);
        continue;
      }
      if (step.escapeInFullScreen) {
        await escapeInFullScreen(page);
        continue;
      }
      if (step.expect === 'keptFromBrowser') {
        await page.evaluate(() => {
          window.keptFromBrowser = [];
          window.addEventListener('keydown', e => window.keptFromBrowser.push([e.code, e.defaultPrevented]));
        });
        state.pressed = step.keys.length;
      }
      if (step.reload) {
        const s = await page.evaluate(pageState);
        check(s.errors.length === 0, `nothing thrown before the reload${s.errors.length ? ': ' + s.errors.join(' | ') : ''}`);
        await page.evaluate(() => { window.reloading = true; });
      }
      state.before = await page.evaluate(pictureDigest);
      if (step.keys) await press(page, step.keys, step.gap);
      if (step.click) await page.click(step.click);
      let result = { ok: false, saw: '' };
      const deadline = Date.now() + step.within;
      do {
        try {
          result = await expectations[step.expect](page, state, step);
        } catch (error) {
          // A page that is just reloading cannot answer.
          result = { ok: false, saw: error.message };
        }
        if (!result.ok) await pause(100);
      } while (!result.ok && Date.now() < deadline);
      check(result.ok, `${step.say} (${result.saw})`);
      // The rest of the session needs the game where this step leaves it.
      if (!result.ok && !step.goOn) break;
    }
    const s = await page.evaluate(pageState);
    check(s.started && !/could not|failed|error/i.test(s.status + ' ' + s.loading),
          `the page shows no error (status line "${s.status}")`);
    check(s.errors.length === 0, `nothing thrown${s.errors.length ? ': ' + s.errors.join(' | ') : ''}`);
    const has = await page.evaluate(features);
    console.log(`      ${engine} has ${has.filter(([, v]) => v).map(([k]) => k).join(', ')}; ` +
                `lacks ${has.filter(([, v]) => !v).map(([k]) => k).join(', ') || 'nothing'}`);
  } catch (error) {
    check(false, `the session plays to its end (${error.message})`);
  } finally {
    await page.close().catch(() => {});
  }
  console.log(`      ${engine}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

try {
  for (const engine of engines) {
    if (!drivers[engine]) throw new Error(`no engine ${engine} (chromium, firefox, webkit)`);
    await play(engine);
  }
} finally {
  server.close();
}
if (failures.length) {
  console.log(`${failures.length} checks failed in the engines`);
  process.exit(1);
}
