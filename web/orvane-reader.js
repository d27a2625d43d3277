// The game's texts for a screen reader: every row of the PC's text screen
// that the game prints (the prompts, the status line, the damage
// assessment, the table, the closing pages) goes, once it has settled, into
// a live region as a line of its own, so that the reader reads it as it
// appears. The countdown, which changes every second, is read at most every
// ten seconds, and each of its last five. The picture keeps its own label.
'use strict';

(function () {
  const page = window.Module.orvanePage;
  const stats = window.orvaneStats;
  stats.linesRead = 0;
  const log = document.createElement('div');
  log.id = 'reader';
  log.setAttribute('role', 'log');
  log.setAttribute('aria-live', 'polite');
  log.setAttribute('aria-label', "The game's texts");
  // Heard, not seen: the picture shows these texts already.
  log.style.cssText = 'position:absolute;width:1px;height:1px;margin:-1px;padding:0;' +
                      'overflow:hidden;clip:rect(0 0 0 0);clip-path:inset(50%);' +
                      'white-space:nowrap;border:0';
  document.body.appendChild(log);

  // A row is read once it has stood this long, so that a name being typed
  // or a page being printed is read whole, not letter by letter.
  const settleMs = 250;
  const longestLines = 60;
  const countdownEveryMs = 10000, countdownAlways = 5;
  const countdown = /Impact in Sec\. at\s+T -\s*(-?\d+)/;

  const pending = new Map();  // row -> its text, not yet read
  const read = [];            // row -> what was read of it last
  let timer = null, firstPending = 0, lastCountdown = null;

  function say(line) {
    const p = document.createElement('p');
    p.textContent = line;
    log.appendChild(p);
    while (log.childElementCount > longestLines) log.firstElementChild.remove();
    ++stats.linesRead;
  }

  function settle() {
    timer = null;
    const now = performance.now();
    for (const row of [...pending.keys()].sort((a, b) => a - b)) {
      const line = pending.get(row).trim();
      pending.delete(row);
      if (line === (read[row] || '')) continue;
      read[row] = line;
      if (!line) continue;
      const count = countdown.exec(line);
      if (count) {
        const seconds = Number(count[1]);
        // The first of a run, then one every ten seconds, then the last five.
        const due = lastCountdown === null || seconds > lastCountdown.seconds ||
                    seconds <= countdownAlways || now - lastCountdown.at >= countdownEveryMs;
        if (!due) continue;
        lastCountdown = { seconds, at: now };
      }
      say(line);
    }
  }

  page.textLine = (row, line) => {
    if (!pending.size) firstPending = performance.now();
    pending.set(row, line);
    window.dispatchEvent(new CustomEvent('orvane-text', { detail: { row, line } }));
    clearTimeout(timer);
    // Rows that keep changing are read at the latest a second on.
    const wait = Math.max(0, Math.min(settleMs, firstPending + 1000 - performance.now()));
    timer = setTimeout(settle, wait);
  };
})();
