// The page around the game: the canvas and its crisp 4:3 scaling, the
// keyboard and game controllers, the game's sleeps, the table's storage and
// the page's buttons.
// The game (orvane.js) calls in through Module.orvanePage.
'use strict';

(function () {
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const tableName = 'ORVSA$4.DAT';

  // What the tests and the figures read.
  const stats = { firstStrokeMs: null, presents: 0, tableSyncs: 0, ended: null };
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

  // ---- The picture ---------------------------------------------------------------
  // Three canvases, as in the game's window: the mode's own pixels; those
  // enlarged by a whole factor with nearest pixels, so every row comes out
  // equally thick; and the page's canvas, the largest 4:3 area of the stage,
  // drawn from the second in one smooth step. Black bars fill the rest.
  const picture = { width: 0, height: 0, image: null, words: null, colours: null };
  const native = document.createElement('canvas');
  const nativeContext = native.getContext('2d');
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d');
  const screenContext = screen.getContext('2d');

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
    // Canvas pixels are bytes r, g, b, a: a little-endian word a b g r.
    const count = palette.length / 3;
    const colours = new Uint32Array(count);
    for (let i = 0; i < count; ++i) {
      colours[i] = (0xff000000 | (palette[3 * i + 2] << 16) | (palette[3 * i + 1] << 8) |
                    palette[3 * i]) >>> 0;
    }
    const words = picture.words;
    let drawn = false;
    for (let y = y0; y < y1; ++y) {
      for (let i = y * width + x0, end = y * width + x1; i < end; ++i) {
        const p = pixels[i];
        if (p !== 0) drawn = true;
        // An index above the mode's highest colour shows as the highest.
        words[i] = colours[p < count ? p : count - 1];
      }
    }
    nativeContext.putImageData(picture.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    draw(x0, y0, x1, y1);
    ++stats.presents;
    if (drawn && stats.firstStrokeMs === null) stats.firstStrokeMs = performance.now();
  }

  new ResizeObserver(layOut).observe(stage);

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

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      // With the touch controls shown, the whole page: they are its keys.
      const touch = document.documentElement.classList.contains('touch');
      const target = touch ? document.documentElement : stage;
      if (target.requestFullscreen) {
        target.requestFullscreen().catch(error => say('No full screen: ' + error.message));
      }
    }
  }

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

  function keyDown(e) {
    if (keyboardToPage(e)) return;
    if (!gameHasKeys(e)) return;
    if (e.code === 'F5' && e.ctrlKey) {
      e.preventDefault();
      if (!e.repeat) screenshot();
      return;
    }
    const key = gameKeys.get(e.code);
    if (!key) return;
    const letter = e.key.length === 1 && /[a-z]/i.test(e.key) ? e.key.toLowerCase() : '';
    const meaning = Module._orvane_key_meaning(key, letter ? letter.charCodeAt(0) : 0,
                                               modifiers(e));
    const kind = meaning >> 16;
    // While the game has the keyboard its keys are the game's: no scrolling,
    // no going back, no help pages. The browser keeps Ctrl and Alt
    // combinations (the game reads none), its full screen (F11) and tools
    // (F12), and dead keys, which compose the next letter.
    const browsers = e.code === 'F11' || e.code === 'F12' || e.key === 'Dead' ||
                     ((e.ctrlKey || e.metaKey || (kind === action.none && e.altKey)) &&
                      kind !== action.fullscreen && kind !== action.screenshot);
    if (!browsers) e.preventDefault();
    // The game makes its own repeats, at the PC's rate.
    if (e.repeat) return;
    if (kind === action.fullscreen) toggleFullscreen();
    if (kind === action.screenshot) screenshot();
    const characters = [...e.key];
    queue({ type: 1, key, action: kind, code: (meaning >> 8) & 0xff, scan: meaning & 0xff,
            time: e.timeStamp, text: characters.length === 1 ? e.key : '' });
  }

  function keyUp(e) {
    const key = gameKeys.get(e.code);
    if (gameHasKeys(e) && key) queue({ type: 2, key, time: e.timeStamp });
  }

  document.addEventListener('keydown', keyDown);
  document.addEventListener('keyup', keyUp);
  window.addEventListener('blur', () => { if (running) queue({ type: 3, time: performance.now() }); });
  // A button clicked gives the keyboard back to the game.
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('click', () => button.blur());
  }
  // Keys held as the keyboard goes to the page are let go: the game would
  // hear no release.
  document.addEventListener('focusin', e => {
    if (running && onControl(e.target)) queue({ type: 3, time: performance.now() });
  });
  // The picture takes the keyboard back for the game.
  screen.tabIndex = -1;
  screen.addEventListener('pointerdown', () => screen.focus({ preventScroll: true }));

  // A key of the page's own controls (the touch buttons, the name field)
  // pressed, and let go, as if on the keyboard: `code` names the key as the
  // page's key codes do, `text` is the character it types, if any.
  function pressKey(code, text, time) {
    const key = gameKeys.get(code) || 0;
    const letter = text.length === 1 && /[a-z]/i.test(text) ? text.toLowerCase() : '';
    const meaning = Module._orvane_key_meaning(key, letter ? letter.charCodeAt(0) : 0, 0);
    queue({ type: 1, key, action: meaning >> 16, code: (meaning >> 8) & 0xff,
            scan: meaning & 0xff, time, text });
  }
  function releaseKey(code, time) {
    queue({ type: 2, key: gameKeys.get(code) || 0, time });
  }
  // Characters typed where no key tells them (a phone's keyboard): through the
  // game's text path, as the keys of any layout; held by no key.
  function typeText(text, time) {
    for (const character of text) {
      queue({ type: 1, key: 0, action: action.text, time, text: character });
      queue({ type: 2, key: 0, time });
    }
  }

  // ---- Game controllers ----------------------------------------------------------
  // The Gamepad API tells of no button or stick moving: the page looks at
  // its controllers a display refresh apart, while it knows of any, and
  // queues what changed for the game, which maps it through the window's
  // controller table (buttons and axes by the standard layout). A controller
  // is known once it is seen, at the start or when it connects.
  const padsSeen = new Map();  // index -> { buttons, axes } as last seen
  let padTimer = null;
  const padPollMs = 16;

  function lookAtPads() {
    const time = performance.now();
    const present = new Set();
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
        if (down === !!seen.buttons[i]) return;
        seen.buttons[i] = down;
        queue({ type: down ? 4 : 5, key: pad.index, action: i, time });
      });
      // The left stick; the game reads no other axis.
      for (let i = 0; i < 2; ++i) {
        const value = Number(pad.axes[i]) || 0;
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
    if (padsSeen.size === 0 && padTimer !== null) {
      clearInterval(padTimer);
      padTimer = null;
    }
  }

  function watchPads() {
    if (!running || stats.ended !== null) return;
    lookAtPads();
    if (padsSeen.size && padTimer === null) padTimer = setInterval(lookAtPads, padPollMs);
  }

  window.addEventListener('gamepadconnected', watchPads);
  window.addEventListener('gamepaddisconnected', () => { if (running) lookAtPads(); });

  // ---- Waiting -------------------------------------------------------------------
  // The game sleeps until its deadline or the next key event, whichever is
  // first. A tab in the background is woken late, and the game's clock,
  // which is the page's, makes up for it.
  function sleep(ms) {
    return new Promise(resolve => {
      const done = () => { clearTimeout(timer); wake = null; resolve(); };
      const timer = setTimeout(done, Math.max(0, ms));
      wake = events.length ? null : done;
      if (events.length) done();
    });
  }

  // ---- The table -----------------------------------------------------------------
  let fs = null, tablePath = '';
  let syncing = null, syncAgain = false;

  // Writes the table through to the browser's storage; one write at a time,
  // and one more if a save came during it.
  function flushTable() {
    if (!fs) return Promise.resolve();
    if (syncing) { syncAgain = true; return syncing; }
    syncing = new Promise(resolve => fs.syncfs(false, error => {
      if (error) say('The table could not be stored: ' + error);
      else ++stats.tableSyncs;
      resolve();
    })).then(() => {
      syncing = null;
      if (syncAgain) { syncAgain = false; return flushTable(); }
    });
    return syncing;
  }

  function tableMounted(FS, path) {
    fs = FS; tablePath = path + '/' + tableName;
    document.getElementById('download-table').disabled = false;
    document.getElementById('load-table').disabled = false;
    running = true;
    document.getElementById('loading').hidden = true;
    window.focus();
    watchPads();
  }

  document.getElementById('download-table').addEventListener('click', () => {
    if (!fs.analyzePath(tablePath).exists) { say('No table yet'); return; }
    download(new Blob([fs.readFile(tablePath)], { type: 'application/octet-stream' }), tableName);
  });
  const tableFile = document.getElementById('table-file');
  document.getElementById('load-table').addEventListener('click', () => tableFile.click());
  tableFile.addEventListener('change', async () => {
    const file = tableFile.files[0];
    tableFile.value = '';
    if (!file) return;
    // A table of ten rows is well under a kilobyte.
    if (file.size > 65536) { say(file.name + ' is too large to be a score table'); return; }
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Written beside the table and renamed over it, as the game saves it.
    fs.writeFile(tablePath + '.load', bytes);
    fs.rename(tablePath + '.load', tablePath);
    await flushTable();
    say('Table loaded from ' + file.name + '; the game reads it when it next opens it');
  });

  // ---- The end -------------------------------------------------------------------
  async function ended(status) {
    await flushTable();
    stats.ended = status;
    // Nothing more reads the controllers.
    if (padTimer !== null) clearInterval(padTimer);
    padTimer = null;
    document.getElementById('ended-text').textContent =
      status === 0 ? 'The game has ended.' : 'The game stopped.';
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
  }
  document.getElementById('again').addEventListener('click', () => location.reload());

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('screenshot').addEventListener('click', screenshot);

  window.Module = {
    orvanePage: {
      present, sleep, takeEvent: () => events.shift(), tableMounted, learnKey,
      tableSaved: () => { flushTable(); }, ended,
      // For the page's other scripts: the touch controls, the reader.
      playing: () => running && stats.ended === null, pressKey, releaseKey, typeText,
      queue,
    },
    // A browser without WebAssembly, or a file that did not load.
    onAbort: what => {
      document.getElementById('loading').textContent = 'The game could not start: ' + what;
    },
    print: text => console.log(text),
    printErr: text => console.warn(text),
  };
  layOut();
})();
