// The page keeps the desktop's promises, in Debian's Chromium: one table for
// many tabs (saves at interleaved moments, a deletion against an entry);
// "Load table…" refuses what the game could not read and asks before it
// replaces rows; a save is in storage before the game goes on (a reload at
// every millisecond after Enter); a hidden tab pauses, with the browser's own
// throttling; failures are said (drawing that throws, storage that throws or
// is missing, the game's files missing or damaged); characters typed with
// AltGr and Option; a controller alone finishes a session; the offer to play
// again takes Enter or a click, never the key that turned the last page; the
// picture follows the pixel ratio; Esc is locked in full screen.
//
// usage: node tests/web/promises_test.mjs SITE_DIR

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { canvasDigest, check, failures, launch, namesIn, open, pause, readTable, scriptedPad, serve, started,
         stats, storeTable, storedTable, tableOf, toNamePrompt } from './support.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const wasm = fs.readFileSync(path.join(site, 'orvane.wasm'));
// Two broken copies of the site: one without its .wasm, one with it damaged.
const { server, address } = await serve(site, name => {
  if (name === '/missing/orvane.wasm') return [404, ''];
  if (name === '/damaged/orvane.wasm') {
    const bytes = Buffer.from(wasm);
    bytes.fill(0x5a, 0, 64);
    return [200, bytes, 'application/wasm'];
  }
  const broken = /^\/(missing|damaged)(\/.*)$/.exec(name);
  if (broken) {
    const file = path.join(site, broken[2] === '/' ? 'index.html' : broken[2]);
    return fs.existsSync(file) ? [200, fs.readFileSync(file),
                                  file.endsWith('.html') ? 'text/html' : 'text/javascript'] : [404, ''];
  }
  return null;
});

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
async function until(what, test, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await pause(50);
  }
}
const savesOf = async page => (await stats(page)).tableSyncs;
async function enterName(page, name) {
  await page.bringToFront();
  const saves = await savesOf(page);
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  return saves;
}

// Each scenario on a browser of its own or a context of its own: storage
// apart.
async function inContext(browser, work) {
  const context = await browser.createBrowserContext();
  try {
    return await work(context);
  } finally {
    await context.close();
  }
}

const browser = await launch();
const started_ = Date.now();
try {
  // ---- Two tabs, one table ------------------------------------------------------
  await inContext(browser, async context => {
    // Opened together; each played in its turn in front.
    const a = await open(context, address);
    const b = await open(context, address);
    await toNamePrompt(a);
    await toNamePrompt(b);
    // A third tab holds the lock, as a save going on would: both Enters wait.
    const holder = await context.newPage();
    await holder.goto(address + 'orvane.png');
    await holder.evaluate(() => {
      window.letGo = null;
      navigator.locks.request('orvane ORVSA$4.DAT', () => new Promise(r => { window.letGo = r; }));
    });
    const savedA = await enterName(a, 'ALPHA');
    const savedB = await enterName(b, 'BRAVO');
    await pause(500);
    const early = await canvasDigest(b);
    await pause(1100);
    // After a second of waiting, the desktop's words on a line of their own.
    const told = await canvasDigest(b) !== early;
    const waited = await Promise.all([a, b].map(async p => (await stats(p)).lockWaits));
    check(told && waited.every(n => n >= 5) && await savesOf(a) === savedA &&
          await savesOf(b) === savedB,
          `both tabs wait for the lock another holds, and say so after a moment (waits ${waited}, ${
            told ? 'told' : 'not told'})`);
    await holder.evaluate(() => window.letGo());
    await until('both saves', async () => await savesOf(a) > savedA && await savesOf(b) > savedB);
    const stored = namesIn(await storedTable(a));
    check(same([...stored].sort(), ['ALPHA', 'BRAVO']),
          `two tabs saving at once keep both rows (${JSON.stringify(stored)})`);
    const third = await open(context, address);
    check(same(namesIn(await readTable(third)).sort(), ['ALPHA', 'BRAVO']),
          'a third tab finds both rows');

    // A deletion in one tab against an entry in another, each begun from
    // the table as it was.
    await storeTable(third, tableOf(['ALPHA', 'BRAVO']));
    const d = await open(context, address);
    const e = await open(context, address);
    await toNamePrompt(e);
    // D answers yes to the question whether to delete a name.
    await d.bringToFront();
    await until('the deletion prompt', async () => {
      if ((await stats(d)).typing) return true;
      await d.keyboard.press('Escape');
      await pause(100);
      await d.keyboard.press('y');
      await pause(150);
      return (await stats(d)).typing;
    });
    await d.keyboard.press('Escape');
    const savedE = await enterName(e, 'CHARLIE');
    await until('the entry', async () => await savesOf(e) > savedE);
    const savedD = await enterName(d, 'ALPHA');
    await until('the deletion', async () => await savesOf(d) > savedD);
    const left = namesIn(await storedTable(d));
    check(same(left.sort(), ['BRAVO', 'CHARLIE']),
          `a deletion in one tab keeps the other tab's entry (${JSON.stringify(left)})`);
  });

  // ---- Load table… ----------------------------------------------------------------
  await inContext(browser, async context => {
    const page = await open(context, address);
    const kept = tableOf(['KESTREL', 'OSPREY']);
    await storeTable(page, kept);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-offered-'));
    let seed = 12345;
    const random = Buffer.alloc(1024, 0).map(() => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
    const png = fs.readFileSync(path.join(site, 'orvane.png'));
    const offers = [
      ['garbage.bin', random, /is not a score table \(.+\)/],
      ['notes.txt', Buffer.from('Orvane notes\nA table of scores, by hand.\n'), /is not a score table/],
      ['picture.png', png, /is not a score table \(Input past end of file/],
      ['huge.dat', Buffer.alloc(70000, 0x41), /too large/],
    ];
    for (const [name, bytes, said] of offers) {
      fs.writeFileSync(path.join(folder, name), bytes);
      let asked = null;
      const onDialog = dialog => { asked = dialog.message(); dialog.dismiss(); };
      page.on('dialog', onDialog);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-table')]);
      await chooser.accept([path.join(folder, name)]);
      const status = await until('the page\'s word', () => page.evaluate(() =>
        document.getElementById('status').textContent.includes('kept as it was') &&
        document.getElementById('status').textContent));
      page.off('dialog', onDialog);
      check(said.test(status) && asked === null && same(await storedTable(page), kept),
            `${name} is refused with the game's word, the table kept (${status})`);
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    }
    // An empty file is a table of no players: the page asks, and a no keeps the rows.
    fs.writeFileSync(path.join(folder, 'empty.dat'), '');
    let asked = null;
    page.once('dialog', dialog => { asked = dialog.message(); dialog.dismiss(); });
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-table')]);
    const accept = await page.$eval('#table-file', input => input.accept);
    check(accept === '.DAT,.dat', `the file picker offers the table's type (${accept})`);
    await chooser.accept([path.join(folder, 'empty.dat')]);
    await until('the question', async () => asked !== null);
    await pause(200);
    check(/2 players \(KESTREL, OSPREY\)/.test(asked) && /no players/.test(asked) &&
          same(await storedTable(page), kept),
          `an empty file is asked about and refused, the table kept (${asked})`);
    // The next start reads the kept table.
    await page.reload();
    await started(page);
    check(same(await readTable(page), kept) && (await stats(page)).ended === null,
          'the next start finds the kept table');
    fs.rmSync(folder, { recursive: true, force: true });
  });

  // ---- A save is stored before the game goes on ---------------------------------------
  // A reload at every millisecond from 0 to 20 after Enter: a reload that
  // goes through finds the row; one that comes while the name is typed or the
  // save goes on is asked about first (and the test stays, as a player who
  // says no, and reloads again a moment later).
  const sweep = Array.from({ length: 21 }, (_, ms) => ms);
  let asked = 0;
  const kept = [];
  for (let batch = 0; batch < sweep.length; batch += 7) {
    await Promise.all(sweep.slice(batch, batch + 7).map(ms => inContext(browser, async context => {
      const page = await open(context, address);
      // As the page's own reload (F5): the browser's tools would skip the question.
      const reload = () => page.evaluate(() => { setTimeout(() => location.reload(), 0); })
        .catch(() => {});
      page.on('dialog', dialog => {
        ++asked;
        dialog.dismiss();
        setTimeout(reload, 30);
      });
      await toNamePrompt(page);
      const name = `SWEEP${String(ms).padStart(2, '0')}`;
      await page.keyboard.type(name);
      const navigated = page.waitForNavigation({ timeout: 20000 });
      await page.keyboard.press('Enter');
      await pause(ms);
      await reload();
      await navigated;
      await started(page);
      kept.push([ms, namesIn(await storedTable(page)).includes(name)]);
    })));
  }
  kept.sort((x, y) => x[0] - y[0]);
  check(kept.length === 21 && kept.every(([, k]) => k),
        `a reload 0 to 20 ms after Enter keeps the row (${kept.filter(([, k]) => !k).map(([ms]) => ms)
          .join(', ') || 'all kept'}; the page asked first ${asked} times)`);

  // ---- Characters of AltGr and Option, and a controller alone ---------------------------
  await inContext(browser, async context => {
    const page = await open(context, address);
    const client = await page.createCDPSession();
    await toNamePrompt(page);
    const type = async (key, code, modifiers) => {
      await client.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key, modifiers });
      await client.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers });
    };
    await page.keyboard.type('A');
    await type('@', 'KeyQ', 3);  // Windows AltGr: Ctrl and Alt
    await type('{', 'Digit7', 3);
    await type('ß', 'KeyS', 1);  // macOS Option
    await type('å', 'KeyA', 1);
    await type('f', 'KeyF', 1);  // Alt and a letter: the PC's Alt combination
    const saves = await enterName(page, 'Z');
    await until('the save', async () => await savesOf(page) > saves);
    const names = namesIn(await storedTable(page));
    check(same(names, ['A@{\xe1\x86Z']),
          `AltGr's and Option's characters reach the name, in the PC's code page (${JSON.stringify(names)})`);
  });

  await inContext(browser, async context => {
    const page = await open(context, address, scriptedPad);
    await page.evaluate(() => window.scriptedPad.connect());
    const press = async button => {
      await page.evaluate(b => window.scriptedPad.button(b, true), button);
      await pause(90);
      await page.evaluate(b => window.scriptedPad.button(b, false), button);
      await pause(120);
    };
    const padB = 1, padX = 2, padStart = 9;
    let enterPressed = false;
    await until('the end of the session', async () => {
      const now = await stats(page);
      if (now.ended !== null) return true;
      if (now.typing) {
        await press(padX);
        enterPressed = true;
      } else {
        await press(padStart);
        await press(padB);
      }
      return false;
    }, 40000);
    check(enterPressed && (await stats(page)).ended === 0,
          'a controller alone finishes a session: X ends the name prompt, the closing pages are turned');
  });

  // ---- The offer to play again takes a choice, not the last page's key -------------------
  await inContext(browser, async context => {
    const page = await open(context, address);
    // To the end with Space, each press let go only once the game has
    // answered it: the Space that turns the last closing page comes up on
    // the offer, which has the keyboard by then.
    const toTheEnd = async () => {
      await toNamePrompt(page);
      await page.keyboard.press('Enter');
      await until('the end of the session', async () => {
        await page.keyboard.down('Space');
        await pause(150);
        const over = (await stats(page)).ended !== null;
        await page.keyboard.up('Space');
        if (!over) await pause(100);
        return over;
      }, 20000);
      return page.evaluate(() => {
        window.offerTest = 'still here';
        return document.activeElement === document.getElementById('again') &&
               !document.getElementById('ended').hidden;
      });
    };
    // Whether the page is the one that made the offer: nothing reloaded it.
    const stayed = async () => {
      await pause(300);
      return page.evaluate(() => window.offerTest === 'still here' &&
                                 !document.getElementById('ended').hidden)
        .catch(() => false);
    };
    check(await toTheEnd(), 'the offer to play again has the keyboard once the game is over');
    // Let go on the offer, the last page's Space is no press of the button's
    // own in Chromium; one more, pressed at once, is.
    await page.keyboard.press('Space');
    check(await stayed(), 'the Space that turned the last page, and one more at the offer, take nothing');
    await page.keyboard.down('Enter');
    check(await stayed(), 'an Enter within the second of the offer takes nothing');
    await pause(1000);
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.down('Enter');  // puppeteer sends these as repeats
      await pause(40);
    }
    check(await stayed(), 'a held Enter\'s repeats, after the second, take nothing');
    await page.keyboard.up('Enter');
    await page.keyboard.press('Space');
    check(await stayed(), 'Space after the second takes nothing either');
    // The touch controls' Enter is the game's key, and the game is over.
    await page.evaluate(() => {
      const key = document.querySelector('.touch-key[aria-label^="Enter"]');
      const at = { pointerId: 7, pointerType: 'touch', bubbles: true, cancelable: true };
      key.dispatchEvent(new PointerEvent('pointerdown', at));
      key.dispatchEvent(new PointerEvent('pointerup', at));
      key.dispatchEvent(new MouseEvent('click', { bubbles: true, detail: 1 }));
    });
    check(await stayed() && await page.evaluate(() =>
      document.activeElement === document.getElementById('again')),
          'the touch controls\' Enter takes nothing once the game is over, and leaves the offer the keyboard');
    await Promise.all([page.waitForNavigation({ timeout: 15000 }), page.keyboard.press('Enter')]);
    await started(page);
    check(await page.evaluate(() => window.offerTest === undefined &&
                                    (window.orvaneStats.ended === null)),
          'an Enter after the second plays again');
    // A click takes the offer at once: no key of the pages makes one.
    check(await toTheEnd(), 'the offer is made again at the end of the next game');
    await Promise.all([page.waitForNavigation({ timeout: 15000 }), page.click('#again')]);
    await started(page);
    check(await page.evaluate(() => window.offerTest === undefined),
          'a click on the offer plays again, at once');
  });

  // ---- The picture follows the pixel ratio; Esc in full screen --------------------------
  await inContext(browser, async context => {
    const page = await open(context, address, () => {
      // Headless Chromium changes the ratio but tells no media query of it:
      // the test keeps the page's queries to tell them as a browser would.
      const matchMedia = window.matchMedia.bind(window);
      window.mediaLists = [];
      window.matchMedia = query => { const list = matchMedia(query); window.mediaLists.push(list); return list; };
      window.keyboardLocked = null;
      Object.defineProperty(Navigator.prototype, 'keyboard', { configurable: true, get: () => ({
        lock: keys => { window.keyboardLocked = keys; return Promise.resolve(); },
        unlock: () => { window.keyboardLocked = null; } }) });
    });
    const size = () => page.evaluate(() => {
      const c = document.getElementById('screen');
      return [c.width, c.getBoundingClientRect().width];
    });
    const [w1, css1] = await size();
    await page.setViewport({ width: 800, height: 640, deviceScaleFactor: 2 });
    await page.evaluate(() => {
      for (const list of window.mediaLists) {
        if (/resolution/.test(list.media) && !list.matches) {
          list.dispatchEvent(new MediaQueryListEvent('change', { media: list.media, matches: false }));
        }
      }
    });
    await pause(300);
    const [w2, css2] = await size();
    // The canvas holds the picture enlarged by the least whole factor that
    // covers the screen's pixels of its area.
    check(w1 >= css1 - 1 && w2 >= 2 * css2 - 1 && w2 > w1,
          `a change of the pixel ratio lays the canvas out again (${w1} for ${css1}, ${w2} for ${css2})`);
    await page.click('#fullscreen');
    const locked = await until('full screen', () => page.evaluate(() =>
      document.fullscreenElement !== null && window.keyboardLocked), 3000).catch(() => null);
    check(same(locked, ['Escape']), `full screen locks Esc for the game (${JSON.stringify(locked)})`);
  });

  // ---- Failures are said ------------------------------------------------------------------
  await inContext(browser, async context => {
    const page = await open(context, address, () => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (window.breakDrawing) throw new Error('drawing broke');
        return put.apply(this, args);
      };
      const store = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.breakStorage) throw new DOMException('the disk is full', 'QuotaExceededError');
        return store.apply(this, args);
      };
    });
    const table = tableOf(['KESTREL']);
    await storeTable(page, table);
    await page.reload();
    await started(page);
    const failure = () => page.evaluate(() => !document.getElementById('failure').hidden &&
                                              document.getElementById('failure-text').textContent);
    // Storage that throws at the save.
    await toNamePrompt(page);
    await page.evaluate(() => { window.breakStorage = true; });
    await enterName(page, 'OSPREY');
    const said = await until('the failure', failure).catch(() => null);
    const focused = await page.evaluate(() => document.activeElement.id);
    check(/could not be stored: QuotaExceededError/.test(said) && focused === 'reload' &&
          same(await storedTable(page), table),
          `storage that throws: said at the save, Reload offered, the table kept (${said})`);
    // Drawing that throws.
    await page.evaluate(() => { window.breakStorage = false; });
    await page.reload();
    await started(page);
    await page.evaluate(() => { window.breakDrawing = true; });
    const drawn = await until('the failure', failure).catch(() => null);
    await page.evaluate(() => {
      window.defaults = [];
      addEventListener('keydown', e => window.defaults.push(e.defaultPrevented));
    });
    await page.keyboard.press('ArrowLeft');
    check(/drawing broke/.test(drawn) && same(await page.evaluate(() => window.defaults), [false]) &&
          same(await storedTable(page), table),
          `drawing that throws: said over the picture, the keys the page's, the table kept (${drawn})`);
  });

  for (const [what, where, before, said] of [
    ['no IndexedDB', '', () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); },
     /^Scores cannot be kept in this browser: /],
    ['no Web Locks', '', () => { Object.defineProperty(Navigator.prototype, 'locks', { value: undefined }); },
     /cannot keep two tabs from saving at once/],
    ['no WebAssembly', '', () => { delete window.WebAssembly; }, /has no WebAssembly/],
    ['the .wasm missing', 'missing/', null, /orvane\.wasm could not be loaded/],
    ['the .wasm damaged', 'damaged/', null, /orvane\.wasm is damaged/],
  ]) {
    await inContext(browser, async context => {
      const page = await context.newPage();
      if (before) await page.evaluateOnNewDocument(before);
      await page.goto(address + where);
      const text = await until('a word', () => page.evaluate(() => {
        const status = document.getElementById('status').textContent;
        const loading = document.getElementById('loading');
        return status || (loading.textContent !== 'Loading…' && loading.textContent);
      }), 8000).catch(() => null);
      // Without storage, or without locks, the game plays (and saves, without locks).
      let plays = true;
      if (what === 'no IndexedDB' || what === 'no Web Locks') {
        plays = await started(page).then(() => true, () => false);
        await toNamePrompt(page);
        const saves = await enterName(page, 'LONE');
        plays = plays && await until('the save', async () =>
          (await stats(page)).tableSyncs > saves || (what === 'no IndexedDB' &&
            namesIn(await readTable(page)).includes('LONE')), 8000).catch(() => false);
      }
      check(said.test(text) && plays, `${what}: ${text}${plays ? '' : ' (the game did not play)'}`);
    });
  }
} finally {
  await browser.close();
}

// ---- A hidden tab pauses, with the browser's own throttling ----------------------------
const throttled = await launch({ throttled: true });
try {
  const page = await open(throttled, address);
  // Into a run: Esc ends the title's pause; the table is empty, and a run begins.
  await page.keyboard.press('Escape');
  await pause(1500);
  const time = () => page.evaluate(() => window.Module.orvanePage.now());
  const presents = async () => (await stats(page)).presents;
  const other = await throttled.newPage();
  await other.goto(address + 'orvane.png');
  await other.bringToFront();
  await pause(200);
  const hiddenFrom = [await time(), await presents()];
  await pause(4000);
  const hiddenTo = [await time(), await presents()];
  const hidden = await page.evaluate(() => document.hidden);
  await page.bringToFront();
  await pause(300);
  const shownFrom = await time();
  await pause(2000);
  const shownTo = await time();
  check(hidden && hiddenTo[0] - hiddenFrom[0] < 50 && hiddenTo[1] === hiddenFrom[1],
        `hidden, the game's clock stands still and nothing is drawn (${(hiddenTo[0] - hiddenFrom[0]).toFixed(0)} ms, ${hiddenTo[1] - hiddenFrom[1]} pictures)`);
  check(Math.abs(shownTo - shownFrom - 2000) < 300,
        `shown again, it goes on at its pace (${(shownTo - shownFrom).toFixed(0)} ms in 2000)`);
} finally {
  await throttled.close();
  server.close();
}

console.log(`the promises took ${((Date.now() - started_) / 1000).toFixed(0)} s`);
if (failures.length) {
  console.log(`${failures.length} promise checks failed`);
  process.exit(1);
}
