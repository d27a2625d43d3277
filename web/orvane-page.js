// The page around the game: the canvas and its crisp 4:3 scaling, the
// keyboard and game controllers, the game's clock and sleeps, the table's
// storage shared by the page's tabs, the page's buttons and what it says when
// something fails.
// The game (orvane.js) calls in through Module.orvanePage.
'use strict';

(function () {
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const tableName = 'ORVSA$4.DAT';

  // What the tests and the figures read.
  const stats = { firstStrokeMs: null, presents: 0, tableSyncs: 0, ended: null, failure: null,
                  lockWaits: 0, typing: false };
  window.orvaneStats = stats;

  function say(text) {
    statusLine.textContent = text;
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // ---- Failures ------------------------------------------------------------------
  // Whatever stops the game once it runs is said over the picture, with a way
  // to start again; the keyboard is the page's again. The table in the
  // browser's storage is whatever the last save kept.
  function fail(text) {
    if (stats.failure !== null) return;
    stats.failure = text;
    running = false;
    if (padTimer !== null) clearTimeout(padTimer);
    padTimer = null;
    document.getElementById('loading').hidden = true;
    document.getElementById('ended').hidden = true;
    document.getElementById('failure-text').textContent = text;
    document.getElementById('failure').hidden = false;
    document.getElementById('reload').focus();
  }

  function describe(error) {
    if (error === undefined || error === null) return 'no reason given';
    if (typeof error === 'string') return error;
    return (error.name && error.message ? error.name + ': ' + error.message : error.message) ||
           String(error);
  }

  // Before the game runs, a failure is the loading's: the page says which.
  let loadingSaid = false;
  function loadingFailed(what) {
    if (loadingSaid) return;
    loadingSaid = true;
    const text = String(what || '');
    let sentence;
    if (typeof WebAssembly !== 'object') {
      sentence = 'This browser cannot run the game: it has no WebAssembly.';
    } else if (/CompileError|magic|LinkError|invalid|section/i.test(text)) {
      sentence = "The game's file orvane.wasm is damaged; the site needs a fresh copy of it.";
    } else if (/orvane\.js/.test(text)) {
      sentence = "The game's file orvane.js could not be loaded; check the connection and reload.";
    } else if (/fetch|load|404|network|not found/i.test(text)) {
      sentence = "The game's file orvane.wasm could not be loaded; check the connection and reload.";
    } else {
      sentence = 'The game could not start: ' + text;
    }
    document.getElementById('loading').textContent = sentence;
    document.getElementById('loading').hidden = false;
  }

  function failed(what) {
    if (running || tableReady) fail('The game stopped: ' + what);
    else loadingFailed(what);
  }

  window.addEventListener('error', e => {
    // A file of the page's that did not load tells only its element.
    if (e.target instanceof HTMLScriptElement) {
      loadingFailed('could not load ' + e.target.src);
    } else if (e.target === window || !(e.target instanceof Element)) {
      // The browser's word that a layout took two rounds is no failure.
      if (!e.error && /ResizeObserver loop/.test(e.message)) return;
      failed(describe(e.error || e.message));
    }
  }, true);
  window.addEventListener('unhandledrejection', e => failed(describe(e.reason)));
  document.getElementById('reload').addEventListener('click', () => location.reload());

  // ---- The picture ---------------------------------------------------------------
  // Three canvases, as in the game's window: the mode's own pixels; those
  // enlarged by a whole factor with nearest pixels, so every row comes out
  // equally thick; and the page's canvas, the largest 4:3 area of the stage,
  // drawn from the second in one smooth step. Black bars fill the rest.
  const picture = { width: 0, height: 0, image: null, words: null, colours: null };
  // Every pixel of the picture is opaque: canvases without alpha, and the
  // page's own one desynchronized, spare Chromium a blend and a copy of the
  // whole canvas for each new picture (about half the tab's time in a run).
  const native = document.createElement('canvas');
  const nativeContext = native.getContext('2d', { alpha: false });
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d', { alpha: false });
  const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });

  // The least whole factor that reaches the destination (at least 1).
  function wholeFactor(source, destination) {
    return Math.max(1, Math.ceil(destination / source));
  }

  function layOut() {
    const width = stage.clientWidth, height = stage.clientHeight;
    const cssWidth = Math.max(1, Math.min(width, Math.floor((height * 4) / 3)));
    const cssHeight = Math.max(1, Math.floor((cssWidth * 3) / 4));
    const ratio = window.devicePixelRatio || 1;
    screen.style.width = cssWidth + 'px';
    screen.style.height = cssHeight + 'px';
    screen.width = Math.round(cssWidth * ratio);
    screen.height = Math.round(cssHeight * ratio);
    if (picture.width) {
      enlarged.width = picture.width * wholeFactor(picture.width, screen.width);
      enlarged.height = picture.height * wholeFactor(picture.height, screen.height);
      draw(0, 0, picture.width, picture.height);
    }
  }

  // Draws a rectangle of the mode's pixels (half-open) through both steps.
  function draw(x0, y0, x1, y1) {
    const fx = enlarged.width / picture.width, fy = enlarged.height / picture.height;
    // The smooth step mixes neighbours: one pixel more on every side.
    x0 = Math.max(0, x0 - 1); y0 = Math.max(0, y0 - 1);
    x1 = Math.min(picture.width, x1 + 1); y1 = Math.min(picture.height, y1 + 1);
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(native, x0, y0, x1 - x0, y1 - y0,
                              x0 * fx, y0 * fy, (x1 - x0) * fx, (y1 - y0) * fy);
    const sx = screen.width / picture.width, sy = screen.height / picture.height;
    const dx0 = Math.floor(x0 * sx), dy0 = Math.floor(y0 * sy);
    const dx1 = Math.min(screen.width, Math.ceil(x1 * sx));
    const dy1 = Math.min(screen.height, Math.ceil(y1 * sy));
    screenContext.imageSmoothingEnabled = true;
    screenContext.imageSmoothingQuality = 'high';
    const ex = enlarged.width / screen.width, ey = enlarged.height / screen.height;
    screenContext.drawImage(enlarged, dx0 * ex, dy0 * ey, (dx1 - dx0) * ex, (dy1 - dy0) * ey,
                            dx0, dy0, dx1 - dx0, dy1 - dy0);
  }

  function present(pixels, width, height, x0, y0, x1, y1, palette, whole) {
    if (whole || width !== picture.width || height !== picture.height) {
      picture.width = width; picture.height = height;
      native.width = width; native.height = height;
      picture.image = nativeContext.createImageData(width, height);
      picture.words = new Uint32Array(picture.image.data.buffer);
      layOut();
    }
    const colours = canvasColours(palette);
    const count = colours.length;
    const words = picture.words;
    let drawn = stats.firstStrokeMs !== null;
    for (let y = y0; y < y1; ++y) {
      const row = y * width;
      if (!drawn) {
        for (let i = row + x0; i < row + x1; ++i) if (pixels[i] !== 0) drawn = true;
      }
      for (let i = row + x0, end = row + x1; i < end; ++i) {
        const p = pixels[i];
        // An index above the mode's highest colour shows as the highest.
        words[i] = colours[p < count ? p : count - 1];
      }
    }
    nativeContext.putImageData(picture.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    draw(x0, y0, x1, y1);
    ++stats.presents;
    if (drawn && stats.firstStrokeMs === null) stats.firstStrokeMs = performance.now();
  }

  // The mode's palette as canvas pixels, bytes r, g, b, a (a little-endian
  // word a b g r), made again only when the palette changes.
  let paletteSeen = new Uint8Array(0), coloursSeen = new Uint32Array(0);
  function canvasColours(palette) {
    if (palette.length === paletteSeen.length && palette.every((b, i) => b === paletteSeen[i])) {
      return coloursSeen;
    }
    paletteSeen = palette.slice();
    coloursSeen = new Uint32Array(palette.length / 3);
    for (let i = 0; i < coloursSeen.length; ++i) {
      coloursSeen[i] = (0xff000000 | (palette[3 * i + 2] << 16) | (palette[3 * i + 1] << 8) |
                        palette[3 * i]) >>> 0;
    }
    return coloursSeen;
  }

  new ResizeObserver(layOut).observe(stage);
  // A move to a screen of another pixel ratio (or a zoom) changes no size the
  // observer sees: the canvas is laid out again at the new ratio.
  function followPixelRatio() {
    if (!window.matchMedia) return;
    const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => { layOut(); followPixelRatio(); }, { once: true });
  }
  followPixelRatio();

  // The picture at the 4:3 shape of a PC monitor, 1280 x 960, crisp as on
  // the page, as a PNG file.
  let shots = 0;
  function screenshot() {
    if (!picture.width) return;
    const shot = document.createElement('canvas');
    shot.width = 1280; shot.height = 960;
    const big = document.createElement('canvas');
    big.width = picture.width * wholeFactor(picture.width, shot.width);
    big.height = picture.height * wholeFactor(picture.height, shot.height);
    const bigContext = big.getContext('2d');
    bigContext.imageSmoothingEnabled = false;
    bigContext.drawImage(native, 0, 0, big.width, big.height);
    const shotContext = shot.getContext('2d');
    shotContext.imageSmoothingEnabled = true;
    shotContext.imageSmoothingQuality = 'high';
    shotContext.drawImage(big, 0, 0, shot.width, shot.height);
    const name = 'orvane-' + String(++shots).padStart(3, '0') + '.png';
    shot.toBlob(blob => { download(blob, name); say('Saved ' + name); }, 'image/png');
  }

  // In full screen the browser takes the first Esc to leave it; where it
  // offers to lock the key, Esc is the game's there too (held down, it still
  // leaves full screen).
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      // With the touch controls shown, the whole page: they are its keys.
      const touch = document.documentElement.classList.contains('touch');
      const target = touch ? document.documentElement : stage;
      if (target.requestFullscreen) {
        target.requestFullscreen()
          .then(() => {
            if (navigator.keyboard && navigator.keyboard.lock) {
              return navigator.keyboard.lock(['Escape']).catch(() => {});
            }
          })
          .catch(error => say('No full screen: ' + error.message));
      }
    }
  }
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) {
      navigator.keyboard.unlock();
    }
  });

  // ---- The keyboard ----------------------------------------------------------------
  // The page's key codes (KeyboardEvent.code) name the keys by their place;
  // the game tells the page, as it starts, the number of each key it knows
  // (learnKey), and its key table (the window's) decides what each is to the PC.
  const gameKeys = new Map();
  function learnKey(code, key) { gameKeys.set(code, key); }

  // The modifier bits of the game's key table.
  const mod = { lshift: 0x1, lctrl: 0x40, lalt: 0x100, ralt: 0x200, lgui: 0x400, num: 0x1000,
                caps: 0x2000 };
  function modifiers(e) {
    let bits = 0;
    if (e.shiftKey) bits |= mod.lshift;
    if (e.ctrlKey) bits |= mod.lctrl;
    // AltGr types characters; the left Alt makes the PC's Alt combinations.
    if (e.getModifierState('AltGraph')) bits |= mod.ralt;
    else if (e.altKey) bits |= mod.lalt;
    if (e.metaKey) bits |= mod.lgui;
    if (e.getModifierState('NumLock')) bits |= mod.num;
    if (e.getModifierState('CapsLock')) bits |= mod.caps;
    return bits;
  }

  const action = { none: 0, pcKey: 1, text: 2, fullscreen: 3, screenshot: 4 };
  const events = [];
  let wake = null;
  let running = false;

  function queue(event) {
    events.push(event);
    if (wake) wake();
  }

  function inForm(target) {
    return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
  }

  // The page's controls have the keyboard while one of them has the focus
  // (Tab takes it there); the picture and the page around it are the game's.
  function onControl(target) {
    return target instanceof Element && target.closest('button, input, textarea, select, a') !== null;
  }

  // Once the game is over its keys are the page's again (Enter takes the
  // offer to play again).
  function gameHasKeys(e) {
    return running && stats.ended === null && !inForm(e.target) && !onControl(e.target);
  }

  // Tab gives the keyboard to the page's buttons, as on any page; Esc on one
  // of them (or a click on the picture) gives it back to the game.
  function keyboardToPage(e) {
    if (!running || stats.ended !== null) return false;
    if (e.code === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey && gameHasKeys(e)) return true;
    if (e.code === 'Escape' && onControl(e.target)) {
      e.preventDefault();
      e.target.blur();
      screen.focus({ preventScroll: true });
      return true;
    }
    return false;
  }

  // A character typed with Alt held, as AltGr is on Windows (Ctrl and Alt
  // together) and Option on macOS: one printable character that is not the
  // key's own letter or digit, which with Alt makes the PC's Alt combination.
  // Ctrl alone and the Command key keep the browser's shortcuts.
  function typedWithAlt(e) {
    if (!e.altKey || e.metaKey || [...e.key].length !== 1 || e.key < ' ' || e.key === '\x7f') {
      return false;
    }
    const own = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code);
    return !own || e.key.toUpperCase() !== (own[1] || own[2]);
  }

  function keyDown(e) {
    if (keyboardToPage(e)) return;
    if (!gameHasKeys(e)) return;
    if (e.code === 'F5' && e.ctrlKey) {
      e.preventDefault();
      if (!e.repeat) screenshot();
      return;
    }
    const key = gameKeys.get(e.code);
    unplacedDown = !key;
    if (!key) return;
    const letter = e.key.length === 1 && /[a-z]/i.test(e.key) ? e.key.toLowerCase() : '';
    const meaning = Module._orvane_key_meaning(key, letter ? letter.charCodeAt(0) : 0,
                                               modifiers(e));
    const kind = typedWithAlt(e) ? action.text : meaning >> 16;
    // While the game has the keyboard its keys are the game's: no scrolling,
    // no going back, no help pages. The browser keeps Ctrl and Alt
    // combinations (the game reads none), its full screen (F11) and tools
    // (F12), and dead keys, which compose the next letter.
    const browsers = e.code === 'F11' || e.code === 'F12' || e.key === 'Dead' ||
                     ((e.ctrlKey || e.metaKey || (kind === action.none && e.altKey)) &&
                      kind !== action.fullscreen && kind !== action.screenshot &&
                      kind !== action.text);
    if (!browsers) e.preventDefault();
    // The game makes its own repeats, at the PC's rate.
    if (e.repeat) return;
    if (kind === action.fullscreen) toggleFullscreen();
    if (kind === action.screenshot) screenshot();
    const characters = [...e.key];
    queue({ type: 1, key, action: kind, code: (meaning >> 8) & 0xff, scan: meaning & 0xff,
            time: gameTime(e.timeStamp), text: characters.length === 1 ? e.key : '' });
  }

  // A character whose key the page cannot place: X11 types one that its
  // keyboard map lacks through a key of no name (as on-screen keyboards and
  // key injectors do), and only the keypress that follows carries it. A key
  // the game knows never gets here: its keydown keeps the keypress away.
  let unplacedDown = false;
  function keyPress(e) {
    if (!unplacedDown || !gameHasKeys(e)) return;
    unplacedDown = false;
    if ([...e.key].length !== 1 || e.key < ' ' || e.key === '\x7f' || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    const time = gameTime(e.timeStamp);
    queue({ type: 1, key: 0, action: action.text, code: 0, scan: 0, time, text: e.key });
    queue({ type: 2, key: 0, time });
  }

  function keyUp(e) {
    const key = gameKeys.get(e.code);
    if (gameHasKeys(e) && key) queue({ type: 2, key, time: gameTime(e.timeStamp) });
  }

  document.addEventListener('keydown', keyDown);
  document.addEventListener('keypress', keyPress);
  document.addEventListener('keyup', keyUp);
  window.addEventListener('blur', () => { if (running) queue({ type: 3, time: gameTime() }); });
  // A button clicked gives the keyboard back to the game.
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('click', () => button.blur());
  }
  // Keys held as the keyboard goes to the page are let go: the game would
  // hear no release.
  document.addEventListener('focusin', e => {
    if (running && onControl(e.target)) queue({ type: 3, time: gameTime() });
  });
  // The picture takes the keyboard back for the game.
  screen.tabIndex = -1;
  screen.addEventListener('pointerdown', () => screen.focus({ preventScroll: true }));

  // A key of the page's own controls (the touch buttons, the name field)
  // pressed, and let go, as if on the keyboard: `code` names the key as the
  // page's key codes do, `text` is the character it types, if any; `time` is
  // the event's, on the page's clock.
  function pressKey(code, text, time) {
    time = gameTime(time);
    const key = gameKeys.get(code) || 0;
    const letter = text.length === 1 && /[a-z]/i.test(text) ? text.toLowerCase() : '';
    const meaning = Module._orvane_key_meaning(key, letter ? letter.charCodeAt(0) : 0, 0);
    queue({ type: 1, key, action: meaning >> 16, code: (meaning >> 8) & 0xff,
            scan: meaning & 0xff, time, text });
  }
  function releaseKey(code, time) {
    queue({ type: 2, key: gameKeys.get(code) || 0, time: gameTime(time) });
  }
  // Characters typed where no key tells them (a phone's keyboard): through the
  // game's text path, as the keys of any layout; held by no key.
  function typeText(text, time) {
    time = gameTime(time);
    for (const character of text) {
      queue({ type: 1, key: 0, action: action.text, time, text: character });
      queue({ type: 2, key: 0, time });
    }
  }

  // ---- Game controllers ----------------------------------------------------------
  // The Gamepad API tells of no button or stick moving: the page looks at
  // its controllers while it knows of any, and queues what changed for the
  // game, which maps it through the window's controller table (buttons and
  // axes by the standard layout). A controller is known once it is seen, at
  // the start or when it connects. While a button is held, a stick is pushed
  // or a button moved within the last second, the page looks a display
  // refresh apart; a controller at rest is looked at every 30 ms, which no
  // press of a finger is shorter than, and a third of one of the game's frames.
  const padsSeen = new Map();  // index -> { buttons, axes } as last seen
  let padTimer = null;
  const padPollMs = 16, padRestPollMs = 30, padBusyMs = 1000;
  const padStickAtRest = 0.25;  // the controller table's dead zone
  let padsBusyUntil = -Infinity;

  function lookAtPads() {
    const time = gameTime();
    const now = performance.now();
    const present = new Set();
    let held = false;
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad || !pad.connected) continue;
      present.add(pad.index);
      let seen = padsSeen.get(pad.index);
      if (!seen) {
        seen = { buttons: [], axes: [0, 0] };
        padsSeen.set(pad.index, seen);
      }
      pad.buttons.forEach((button, i) => {
        const down = !!button.pressed;
        held = held || down;
        if (down === !!seen.buttons[i]) return;
        seen.buttons[i] = down;
        padsBusyUntil = now + padBusyMs;
        queue({ type: down ? 4 : 5, key: pad.index, action: i, time });
      });
      // The left stick; the game reads no other axis.
      for (let i = 0; i < 2; ++i) {
        const value = Number(pad.axes[i]) || 0;
        held = held || Math.abs(value) >= padStickAtRest;
        if (value === seen.axes[i]) continue;
        seen.axes[i] = value;
        queue({ type: 6, key: pad.index, action: i, code: value, time });
      }
    }
    for (const index of [...padsSeen.keys()]) {
      if (present.has(index)) continue;
      padsSeen.delete(index);
      queue({ type: 7, key: index, time });
    }
    if (padTimer !== null) clearTimeout(padTimer);
    padTimer = null;
    if (padsSeen.size === 0 || !running || stats.ended !== null) return;
    const busy = held || now < padsBusyUntil;
    padTimer = setTimeout(lookAtPads, busy ? padPollMs : padRestPollMs);
  }

  function watchPads() {
    if (!running || stats.ended !== null) return;
    lookAtPads();
  }

  window.addEventListener('gamepadconnected', watchPads);
  window.addEventListener('gamepaddisconnected', () => { if (running) lookAtPads(); });

  // ---- The game's clock and its sleeps ------------------------------------------------
  // The game's time is the page's, less every while the page was hidden: a
  // hidden page pauses, as a PC whose player walked away would not notice,
  // and goes on from where it was once shown again, with no frame made up.
  const clock = { hiddenAt: document.hidden ? performance.now() : null, paused: 0 };

  // The game's time of a moment of the page's clock (now, by default).
  function gameTime(t = performance.now()) {
    if (clock.hiddenAt !== null && t >= clock.hiddenAt) return clock.hiddenAt - clock.paused;
    return t - clock.paused;
  }

  document.addEventListener('visibilitychange', () => {
    const t = performance.now();
    if (document.hidden) {
      if (clock.hiddenAt === null) clock.hiddenAt = t;
      // The keys held go up unseen.
      if (running) queue({ type: 3, time: gameTime(t) });
    } else if (clock.hiddenAt !== null) {
      clock.paused += t - clock.hiddenAt;
      clock.hiddenAt = null;
      if (wake) wake();
    }
  });

  // The game sleeps until its deadline or the next key event, whichever is
  // first; while the page is hidden, until it is shown again.
  function sleep(ms) {
    return new Promise(resolve => {
      let timer = null;
      const done = () => { clearTimeout(timer); wake = null; resolve(); };
      if (events.length) { done(); return; }
      // Timers count whole milliseconds, and one that fires short of the
      // deadline costs a second wake for the rest: rounded up.
      if (clock.hiddenAt === null) timer = setTimeout(done, Math.max(0, Math.ceil(ms)));
      wake = done;
    });
  }

  // ---- The table in the browser's storage ----------------------------------------------
  // The table is one record of the browser's IndexedDB (the database
  // /orvane, as Emscripten's IDBFS lays it out), shared by every tab of the
  // page. The game's files live in memory; the table is read from storage
  // before the game reads or changes it, and written back before a save goes on.
  let fs = null, tablePath = '', tableReady = false;
  const storage = { db: null, broken: null };  // broken: why nothing can be kept
  const database = '/orvane', store = 'FILE_DATA', databaseVersion = 21;
  const lockName = 'orvane ' + tableName;
  let heldTable = null;    // lets the lock go
  let holding = false;     // the game holds the table for a change (with or without a lock)
  let typing = false;      // a name is being typed
  let saving = 0;          // saves (or loads of a table) under way

  function openStorage() {
    return new Promise((resolve, reject) => {
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        reject(new Error('this browser has no IndexedDB'));
        return;
      }
      const request = indexedDB.open(database, databaseVersion);
      request.onupgradeneeded = () => {
        const db = request.result;
        const files = db.objectStoreNames.contains(store)
          ? request.transaction.objectStore(store) : db.createObjectStore(store);
        if (!files.indexNames.contains('timestamp')) {
          files.createIndex('timestamp', 'timestamp', { unique: false });
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error('another tab holds an older table open'));
    });
  }

  // One transaction on the table's record; resolves once it is complete (a
  // write: once the browser keeps it), with what the request gave.
  function onStorage(mode, work) {
    return new Promise((resolve, reject) => {
      const transaction = storage.db.transaction(store, mode);
      let result;
      const request = work(transaction.objectStore(store));
      request.onsuccess = () => { result = request.result; };
      transaction.oncomplete = () => resolve(result);
      transaction.onerror = () => reject(transaction.error || request.error);
      transaction.onabort = () => reject(transaction.error || new Error('the write was abandoned'));
      if (mode === 'readwrite' && transaction.commit) transaction.commit();
    });
  }

  function storedBytes() {
    return onStorage('readonly', files => files.get(tablePath))
      .then(entry => entry && entry.contents ? new Uint8Array(entry.contents) : null);
  }

  // `unlessStored`: only where storage holds no table (else a ConstraintError).
  function storeBytes(bytes, { unlessStored = false } = {}) {
    const mode = fs.analyzePath(tablePath).exists ? fs.stat(tablePath).mode : 0o100666;
    const entry = { timestamp: new Date(), mode, contents: bytes };
    return onStorage('readwrite', files => unlessStored ? files.add(entry, tablePath)
                                                        : files.put(entry, tablePath));
  }

  function localBytes() {
    return fs.analyzePath(tablePath).exists ? fs.readFile(tablePath) : null;
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  function storageFailed(error) {
    storage.broken = describe(error);
    say('Scores cannot be kept in this browser: ' + storage.broken);
  }

  // The table as storage holds it now, into the game's files. With nothing
  // stored, the game's own copy stays, to be stored at its next save.
  async function refreshTable() {
    if (storage.broken !== null) return;
    let bytes;
    try {
      bytes = await storedBytes();
    } catch (error) {
      storageFailed(error);
      return;
    }
    if (bytes && !sameBytes(bytes, localBytes())) fs.writeFile(tablePath, bytes);
  }

  // The lock of the page's tabs, as the desktop's games lock the file: the
  // game asks for it a short while at a time, and says on the screen that it
  // waits once it has waited a moment.
  // Without the browser's locks (or where it refuses them) a tab saves
  // without one, as a single game always could, and the page says so.
  let locks = navigator.locks && navigator.locks.request ? navigator.locks : null;
  const noLocks = 'This browser cannot keep two tabs from saving at once: play in one tab at a time.';
  function holdTable(ms) {
    ++saving;
    if (!locks) {
      holding = true;
      return refreshTable().then(() => true);
    }
    return new Promise(resolve => {
      const controller = new AbortController();
      const timer = setTimeout(() => controller.abort(), Math.max(1, ms));
      try {
        locks.request(lockName, { signal: controller.signal }, () => {
          clearTimeout(timer);
          return new Promise(letGo => { heldTable = letGo; resolve(true); });
        }).catch(error => {
          clearTimeout(timer);
          if (error && error.name === 'AbortError') {
            resolve(false);
          } else {
            locks = null;
            say(noLocks + ' (' + describe(error) + ')');
            resolve(true);
          }
        });
      } catch (error) {
        clearTimeout(timer);
        locks = null;
        say(noLocks + ' (' + describe(error) + ')');
        resolve(true);
      }
    }).then(async held => {
      if (held) {
        holding = true;
        await refreshTable();
      } else {
        --saving;
        ++stats.lockWaits;
      }
      return held;
    });
  }

  function letGoTable() {
    holding = false;
    if (saving > 0) --saving;
    if (heldTable) heldTable();
    heldTable = null;
  }

  // The game's save, into storage; '' once it is kept, or why it cannot be.
  // Only a change under the lock replaces what storage holds: the game's one
  // write without it, the empty table it makes when there is none, is stored
  // only while storage has none (another tab's may have come meanwhile).
  async function keepTable() {
    if (storage.broken !== null) return '';
    const bytes = localBytes();
    if (!bytes) return '';
    ++saving;
    try {
      if (holding) {
        await storeBytes(bytes);
      } else {
        try {
          await storeBytes(bytes, { unlessStored: true });
        } catch (error) {
          if (!error || error.name !== 'ConstraintError') throw error;
          await refreshTable();
          return '';
        }
      }
      ++stats.tableSyncs;
      return '';
    } catch (error) {
      const why = describe(error);
      fail('The table could not be stored: ' + why +
           '. The browser keeps the table as it was before this save.');
      return "the browser's storage refused the table: " + why;
    } finally {
      --saving;
    }
  }

  async function tableMounted(FS, path) {
    fs = FS; tablePath = path + '/' + tableName;
    try {
      storage.db = await openStorage();
    } catch (error) {
      storageFailed(error);
    }
    if (storage.broken === null) await refreshTable();
    if (storage.broken === null && !locks) say(noLocks);
    tableReady = true;
    document.getElementById('download-table').disabled = false;
    document.getElementById('load-table').disabled = false;
    running = true;
    document.getElementById('loading').hidden = true;
    window.focus();
    watchPads();
  }

  // Leaving while a name is typed or a save goes on would lose it: the page asks.
  function typingLine(now) {
    typing = now;
    stats.typing = now;
  }
  window.addEventListener('beforeunload', e => {
    if ((typing || saving > 0) && stats.failure === null && stats.ended === null) {
      e.preventDefault();
      e.returnValue = '';
    }
  });

  document.getElementById('download-table').addEventListener('click', async () => {
    await refreshTable();
    const bytes = localBytes();
    if (!bytes) { say('No table yet'); return; }
    download(new Blob([bytes], { type: 'application/octet-stream' }), tableName);
  });

  // A table offered to the page, read by the game's own rules: the players'
  // names in order, or the game's message for what it could not read.
  function readOffered(bytes) {
    const size = Math.max(1, bytes.length), messageSize = 2048;
    const where = Module._malloc(size + messageSize);
    try {
      Module.HEAPU8.set(bytes, where);
      const rows = Module._orvane_check_table(where, bytes.length, where + size, messageSize);
      const text = Module.UTF8ToString(where + size);
      return rows < 0 ? { refused: text } : { rows, names: namesOf(bytes, rows) };
    } finally {
      Module._free(where);
    }
  }

  // The PC's code page 437 above ASCII, for the names the page shows.
  const upperHalf = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  // The quoted names at the starts of the first rows, for the question.
  function namesOf(bytes, rows) {
    const text = Array.from(bytes.subarray(0, 4096), b =>
      b >= 128 ? upperHalf[b - 128] : b === 13 || b === 10 || b >= 32 ? String.fromCharCode(b) : '?')
      .join('');
    return text.split(/\r\n|\r|\n/).filter(line => line.length).slice(0, rows)
      .map(line => line.replace(/^\s*"?([^",]*)"?.*$/, '$1').trim() || '(no name)');
  }

  function players(reading) {
    if (reading.rows === 0) return 'no players';
    const n = reading.rows === 1 ? '1 player' : reading.rows + ' players';
    return n + ' (' + reading.names.join(', ') + ')';
  }

  const largestTable = 65536;  // a table of ten rows is well under a kilobyte
  const tableFile = document.getElementById('table-file');
  document.getElementById('load-table').addEventListener('click', () => tableFile.click());
  tableFile.addEventListener('change', async () => {
    const file = tableFile.files[0];
    tableFile.value = '';
    if (!file) return;
    if (file.size > largestTable) {
      say(file.name + ' is too large to be a score table; the table is kept as it was');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const offered = readOffered(bytes);
    if (offered.refused !== undefined) {
      say(file.name + ' is not a score table (' + offered.refused + '); the table is kept as it was');
      return;
    }
    await loadTable(file.name, bytes, offered);
  });

  // Under the tabs' lock, as a save of the game's: the table now stored is
  // the one replaced, and the player says yes to replacing any rows.
  async function withTableHeld(work) {
    return locks ? locks.request(lockName, work) : work();
  }

  function loadTable(name, bytes, offered) {
    return withTableHeld(async () => {
      ++saving;
      try {
        await refreshTable();
        const now = localBytes();
        const before = now ? readOffered(now) : { rows: 0, names: [] };
        if (before.rows > 0 &&
            !window.confirm('Replace the table of ' + players(before) + ' with the one in ' +
                            name + ', of ' + players(offered) + '?')) {
          say('The table is kept as it was');
          return;
        }
        if (storage.broken === null) await storeBytes(bytes);
        // Written beside the table and renamed over it, as the game saves it.
        fs.writeFile(tablePath + '.load', bytes);
        fs.rename(tablePath + '.load', tablePath);
        say('Table loaded from ' + name + ': ' + players(offered));
      } catch (error) {
        say('The table could not be loaded: ' + describe(error) + '; the table is kept as it was');
      } finally {
        --saving;
      }
    });
  }

  // ---- The end -------------------------------------------------------------------
  // The offer to play again has the keyboard once the game is over, and
  // takes Enter, a click or a tap; never the key that turned the last closing
  // page. That key may still be held, repeating, or pressed once more by a
  // player paging on: a press within a second of the offer, or a held key's
  // repeat, does nothing. Space never takes it, however late: it is the key
  // the pages are turned with, and a button takes it as it comes up, so a
  // Space pressed on the last page would land on the offer. Enter, a click or
  // a tap is a choice. The touch controls' keys are the game's and do
  // nothing once it is over: a tap takes the offer on the offer itself.
  const again = document.getElementById('again');
  const offerGuardMs = 1000;
  let offeredAt = null;
  function isEnter(e) {
    return e.key === 'Enter' || e.code === 'Enter' || e.code === 'NumpadEnter';
  }
  function isSpace(e) {
    return e.key === ' ' || e.code === 'Space';
  }
  again.addEventListener('keydown', e => {
    if (isSpace(e)) e.preventDefault();
    if (!isEnter(e)) return;
    // The button's own Enter would click it at once, a repeat as well.
    e.preventDefault();
    if (e.repeat || offeredAt === null || e.timeStamp - offeredAt < offerGuardMs) return;
    location.reload();
  });
  again.addEventListener('keyup', e => { if (isSpace(e)) e.preventDefault(); });
  // A click that no pointer made (detail 0) is a key's or a screen reader's:
  // within the second it is taken for the paging key's, in an engine whose
  // button would click on it all the same.
  again.addEventListener('click', e => {
    if (e.detail === 0 && (offeredAt === null || e.timeStamp - offeredAt < offerGuardMs)) return;
    location.reload();
  });

  async function ended(status) {
    stats.ended = status;
    // Nothing more reads the controllers.
    if (padTimer !== null) clearTimeout(padTimer);
    padTimer = null;
    if (stats.failure !== null) return;
    document.getElementById('ended-text').textContent =
      status === 0 ? 'The game has ended.' : 'The game stopped.';
    document.getElementById('ended').hidden = false;
    offeredAt = performance.now();
    again.focus();
  }

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('screenshot').addEventListener('click', screenshot);

  window.Module = {
    orvanePage: {
      present, sleep, rest: ms => new Promise(resolve => setTimeout(resolve, Math.ceil(ms))),
      takeEvent: () => events.shift(), now: () => gameTime(), tableMounted,
      learnKey, holdTable, letGoTable, refreshTable, keepTable, typingLine, ended,
      // For the page's other scripts: the touch controls, the reader.
      playing: () => running && stats.ended === null, pressKey, releaseKey, typeText,
      queue,
    },
    // A browser without WebAssembly, a file that did not load, or the game's
    // own abort once it runs.
    onAbort: what => failed(describe(what)),
    print: text => console.log(text),
    printErr: text => console.warn(text),
  };
  layOut();
})();
