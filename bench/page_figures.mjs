// The page's CPU figures for bench/README.md: the tab's main thread
// (DevTools' TaskDuration) and the whole browser (the CPU time of all of
// Chromium's processes, read from /proc), at the title and during a run.
// Headless by default; with --window, Chromium draws a real window on the X
// server in DISPLAY (software drawing: no graphics card, --disable-gpu).
//
//   node bench/page_figures.mjs SITE_DIR [--window]
// bench/page_figures.sh runs both, on an Xvfb of its own for the window.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from '../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';
import { findChromium, pause, serve, started } from '../tests/web/support.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const windowed = process.argv.includes('--window');
const seconds = 10;

const { server, address } = await serve(site);
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--window-size=1000,820'];
if (!windowed) args.unshift('--headless=new');
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: !windowed, args,
                                         defaultViewport: null });

// Every process of the browser: its own and its descendants.
function processes(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(pid));
    } catch {}
  }
  const all = [];
  for (const stack = [root]; stack.length;) {
    const pid = stack.pop();
    all.push(pid);
    stack.push(...(children.get(pid) || []));
  }
  return all;
}
const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());
function cpuSeconds(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      sum += (Number(fields[11]) + Number(fields[12])) / ticks;
    } catch {}
  }
  return sum;
}

const page = (await browser.pages())[0] || await browser.newPage();
await page.goto(address);
await started(page);
const client = await page.createCDPSession();
await client.send('Performance.enable');
const taskSeconds = async () => {
  const { metrics } = await client.send('Performance.getMetrics');
  const m = Object.fromEntries(metrics.map(x => [x.name, x.value]));
  return [m.TaskDuration, m.Timestamp];
};
async function measure(what, ms) {
  const pids = processes(browser.process().pid);
  const [task0, t0] = await taskSeconds();
  const cpu0 = cpuSeconds(pids);
  const each0 = pids.map(pid => cpuSeconds([pid]));
  await pause(ms);
  if (process.env.BY_PROCESS) {
    pids.forEach((pid, i) => {
      let type = 'browser';
      try {
        const m = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
        if (m) type = m[1];
      } catch {}
      console.log(`  ${type}: ${((100 * (cpuSeconds([pid]) - each0[i])) / (ms / 1000)).toFixed(2)} %`);
    });
  }
  const cpu1 = cpuSeconds(pids);
  const [task1, t1] = await taskSeconds();
  const main = (100 * (task1 - task0)) / (t1 - t0);
  const whole = (100 * (cpu1 - cpu0)) / (t1 - t0);
  console.log(`${what}: main thread ${main.toFixed(2)} % of a core, the whole browser ` +
              `(${pids.length} processes) ${whole.toFixed(2)} %`);
}
// The title's strokes take about four and a half seconds, its pause two
// more; a run follows. The first half second after the first stroke is left
// out: the browser may still be compiling the game beside it. The next second
// and a half still carries the start's aftermath (the page's loading garbage
// collected, the game's code compiled again for speed), so the title is
// measured there and again once its strokes go on alone.
await pause(500);
await measure('at the title, just after the start', 1500);
await measure('at the title', 1500);
await pause(3500);
await measure('during a run', seconds * 1000);
await browser.close();
server.close();
