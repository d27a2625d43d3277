// The game on a touch screen: an eight-way steering pad and the keys the game
// asks for (Esc, Y, N, Enter) beside or below the picture, and a text field
// that opens the device's own keyboard where a name is asked. The pad plays
// as a game controller's stick (the game's own controller play, with the
// PC's repeat while it is held); the keys and the field type as the
// keyboard does. Shown on a touch screen (a coarse pointer, or the first
// touch), and on request where only a mouse is seen. Neither the picture nor
// the controls scroll, zoom or navigate the page.
'use strict';

(function () {
  const page = window.Module.orvanePage;
  const root = document.documentElement;
  const stage = document.getElementById('stage');
  // The pad's place in the game's list of controllers, away from the
  // browser's, which count from 0.
  const padIndex = 16;
  // The texts of the game that read a line: a name to delete, or to record.
  const linePrompts = ['Type the name you wish to delete', 'PRESS RETURN TO IGNORE THIS FEATURE'];

  function element(tag, attributes, text) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
    if (text) e.textContent = text;
    return e;
  }

  // ---- The steering pad -------------------------------------------------------------
  // Eight directions round the middle, counter-clockwise from the right as
  // the keypad's keys lie round its 5; the middle steers nothing.
  const pad = element('div', { id: 'touch-pad', role: 'group',
                               'aria-label': 'Steering pad: hold a direction' });
  const arrows = ['→', '↗', '↑', '↖', '←', '↙', '↓', '↘'];
  arrows.forEach((arrow, i) => {
    const angle = (i * Math.PI) / 4;
    const mark = element('span', { class: 'arrow', 'aria-hidden': 'true' }, arrow);
    mark.style.left = (50 + 36 * Math.cos(angle)) + '%';
    mark.style.top = (50 - 36 * Math.sin(angle)) + '%';
    mark.dataset.direction = String(i + 1);
    pad.appendChild(mark);
  });
  let padPointer = null, padDirection = 0;

  // The stick's place for a direction, as the Gamepad API gives it (y down).
  function steer(direction, time) {
    if (direction === padDirection) return;
    padDirection = direction;
    pad.dataset.direction = String(direction);
    const angle = ((direction - 1) * Math.PI) / 4;
    const x = direction ? Math.cos(angle) : 0, y = direction ? -Math.sin(angle) : 0;
    page.queue({ type: 6, key: padIndex, action: 0, code: x, time });
    page.queue({ type: 6, key: padIndex, action: 1, code: y, time });
  }

  function padAt(e) {
    const box = pad.getBoundingClientRect();
    const radius = box.width / 2;
    const dx = (e.clientX - box.left - radius) / radius;
    const dy = (e.clientY - box.top - box.height / 2) / radius;
    // A quarter of the way out steers nothing: a thumb resting in the middle.
    if (Math.hypot(dx, dy) < 0.25) return 0;
    const sector = Math.round(Math.atan2(-dy, dx) / (Math.PI / 4));
    return ((sector + 8) % 8) + 1;
  }

  pad.addEventListener('pointerdown', e => {
    e.preventDefault();
    if (!page.playing() || padPointer !== null) return;
    padPointer = e.pointerId;
    pad.setPointerCapture(e.pointerId);
    steer(padAt(e), e.timeStamp);
  });
  pad.addEventListener('pointermove', e => {
    if (e.pointerId === padPointer) steer(padAt(e), e.timeStamp);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    pad.addEventListener(type, e => {
      if (e.pointerId !== padPointer) return;
      padPointer = null;
      steer(0, e.timeStamp);
    });
  }

  // ---- The keys ------------------------------------------------------------------
  const keys = element('div', { id: 'touch-keys', role: 'group', 'aria-label': 'The game\'s keys' });
  const keyButtons = [['Escape', '', 'Esc', 'Esc: abandon the run'], ['KeyY', 'y', 'Y', 'Y: yes'],
                      ['KeyN', 'n', 'N', 'N: no'], ['Enter', '', 'Enter', 'Enter: any key']];
  for (const [code, text, label, name] of keyButtons) {
    const button = element('button', { type: 'button', class: 'touch-key', 'aria-label': name }, label);
    let held = null;
    // Held down, a key repeats as on the keyboard.
    button.addEventListener('pointerdown', e => {
      e.preventDefault();
      if (!page.playing() || held !== null) return;
      held = e.pointerId;
      button.setPointerCapture(e.pointerId);
      button.classList.add('down');
      page.pressKey(code, text, e.timeStamp);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(type, e => {
        if (e.pointerId !== held) return;
        held = null;
        button.classList.remove('down');
        page.releaseKey(code, e.timeStamp);
      });
    }
    // Pressed from the keyboard (Tab to it, then Enter or Space): one key.
    button.addEventListener('click', e => {
      if (e.detail !== 0 || !page.playing()) return;
      page.pressKey(code, text, e.timeStamp);
      page.releaseKey(code, e.timeStamp);
    });
    keys.appendChild(button);
  }

  // ---- The text field ------------------------------------------------------------
  // What the device's keyboard types, told to the game as it changes: the
  // characters added, a Backspace for each taken away (a word corrected
  // comes as both). Enter ends the line and closes the device's keyboard;
  // the field starts empty again.
  const field = element('input', { id: 'touch-type', type: 'text', autocomplete: 'off',
                                   autocapitalize: 'off', autocorrect: 'off', spellcheck: 'false',
                                   enterkeyhint: 'done', placeholder: 'Type',
                                   'aria-label': 'Type a name for the game' });
  keys.appendChild(field);
  let typed = '';

  function tap(code, time) {
    page.pressKey(code, '', time);
    page.releaseKey(code, time);
  }

  field.addEventListener('input', e => {
    if (!page.playing()) { field.value = typed = ''; return; }
    const before = Array.from(typed), after = Array.from(field.value);
    let same = 0;
    while (same < before.length && same < after.length && before[same] === after[same]) ++same;
    for (let i = same; i < before.length; ++i) tap('Backspace', e.timeStamp);
    if (same < after.length) page.typeText(after.slice(same).join(''), e.timeStamp);
    typed = field.value;
  });
  field.addEventListener('keydown', e => {
    if (!page.playing()) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      tap('Enter', e.timeStamp);
      field.value = typed = '';
      // The line is done: the device's keyboard closes, and the picture has
      // the keys again.
      field.blur();
      document.getElementById('screen').focus({ preventScroll: true });
    } else if (e.key === 'Backspace' && field.value === '') {
      tap('Backspace', e.timeStamp);
    }
  });

  // Where the game reads a line, the field says so; a tap on it opens the
  // device's keyboard (a page may not open it by itself).
  const rows = [];
  window.addEventListener('orvane-text', e => {
    rows[e.detail.row] = e.detail.line;
    const wanted = rows.some(line => line && linePrompts.some(prompt => line.includes(prompt)));
    if (wanted === field.classList.contains('wanted')) return;
    field.classList.toggle('wanted', wanted);
    field.placeholder = wanted ? 'Name…' : 'Type';
    field.value = typed = '';
  });

  document.body.append(pad, keys);

  // ---- When the controls show --------------------------------------------------------
  // A page seen only through a mouse: it says what the game needs, and
  // offers the controls, which a mouse can press too.
  const needs = element('div', { id: 'needs', role: 'alert' });
  needs.hidden = true;
  needs.append(element('p', {}, 'Orvane is played on a keyboard: the arrow keys (or Home, End, ' +
                                 'PgUp, PgDn) steer, Esc abandons a run, Y and N answer, and a ' +
                                 'name is typed. A game controller or a touch screen plays it too.'));
  const offer = element('button', { type: 'button' }, 'Show the on-screen controls');
  offer.addEventListener('click', showControls);
  needs.append(offer);
  stage.appendChild(needs);
  function showControls() {
    if (root.classList.contains('touch')) return;
    root.classList.add('touch');
    needs.hidden = true;
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) showControls();
  window.addEventListener('touchstart', showControls, { passive: true, once: true });
  window.addEventListener('pointerdown', e => { if (e.pointerType === 'touch') showControls(); });

  let keyboardSeen = false;
  document.addEventListener('keydown', () => { keyboardSeen = true; needs.hidden = true; }, true);
  window.addEventListener('gamepadconnected', () => { keyboardSeen = true; });
  stage.addEventListener('pointerdown', e => {
    if (e.pointerType === 'touch' || keyboardSeen || root.classList.contains('touch') ||
        !page.playing()) return;
    if (!needs.contains(e.target)) needs.hidden = false;
  });

  // ---- Nothing scrolls, zooms or goes back -----------------------------------------
  // The page's style says so (touch-action: none, overscroll-behavior); these
  // keep it for browsers that read only the events.
  for (const area of [stage, pad, keys]) {
    area.addEventListener('touchmove', e => e.preventDefault(), { passive: false });
    area.addEventListener('contextmenu', e => { if (e.target !== field) e.preventDefault(); });
    area.addEventListener('gesturestart', e => e.preventDefault());
  }
})();
