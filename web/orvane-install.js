// The page as an app: it asks for the game's files with its build in their
// address (the service worker keeps them by it), and hands the browser the
// service worker that keeps the page for playing offline (web/sw.js), once
// the game has loaded, so that it takes nothing from the game's start.
'use strict';

(function () {
  const meta = document.querySelector('meta[name="orvane-build"]');
  const build = meta ? meta.content : '';
  window.orvaneStats.build = build;

  // orvane.js fetches orvane.wasm from beside it: this build's.
  window.Module.locateFile = (name, prefix) => prefix + name + (build ? '?v=' + build : '');

  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(error => {
      console.warn('orvane: the page cannot be kept for playing offline:', error.message);
    });
  });
})();
