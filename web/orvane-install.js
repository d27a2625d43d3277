// The page as an app: it asks for the game's files with its build in their
// address (the service worker keeps them by it), and hands the browser the
// service worker that keeps the page for playing offline (web/sw.js), once
// the game has loaded, so that it takes nothing from the game's start.
'use strict';

(function () {
  const meta = document.querySelector('meta[name="orvane-build"]');
  const build = meta ? meta.content : '';
  const stats = window.orvaneStats;
  stats.build = build;
  stats.offline = 'none';  // what keeps the page: none, installing, ready

  // orvane.js fetches orvane.wasm from beside it: this build's.
  window.Module.locateFile = (name, prefix) => prefix + name + (build ? '?v=' + build : '');

  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  window.addEventListener('load', () => {
    stats.offline = 'installing';
    navigator.serviceWorker.register('sw.js').then(registration => {
      // Ready once a worker of this build has kept every file.
      const ready = () => { stats.offline = 'ready'; };
      navigator.serviceWorker.ready.then(ready);
      registration.addEventListener('updatefound', () => { stats.offline = 'installing'; });
    }).catch(error => {
      stats.offline = 'none';
      console.warn('orvane: the page cannot be kept for playing offline:', error.message);
    });
  });
})();
