// The page's service worker: it keeps one build of the page (every file, as
// the build's index.html asks for it) so that the game starts and plays with
// no network, and lets a newer build take over at the next start. The score
// table is not here: it stays in the page's IndexedDB.
//
// The build stamps this file with the build's name and files (see
// cmake/web_stamp.cmake); a browser that finds it changed installs the new
// build beside the old, which is dropped once the new one has taken over.
'use strict';

const build = '@ORVANE_BUILD@';
const files = @ORVANE_FILES@;
const cacheName = 'orvane-' + build;
// How long the page itself is waited for before the kept one is shown: a
// network that answers nothing is as good as none.
const pageWaitMs = 4000;

self.addEventListener('install', event => {
  // Every file fresh from the server, not from the browser's HTTP cache: a
  // build is kept whole or not at all.
  event.waitUntil(caches.open(cacheName)
    .then(cache => cache.addAll(files.map(file => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.startsWith('orvane-') && name !== cacheName)
                                    .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page itself comes from the server while there is one, so a new build
// is played as soon as it is served; without a server, the kept build. A
// kept file opened on its own (the licences) is that file, kept.
async function page(request) {
  const kept = () => caches.open(cacheName)
    .then(async cache => (await cache.match(request)) || cache.match('./'));
  let timer = null;
  const late = new Promise(resolve => { timer = setTimeout(resolve, pageWaitMs); });
  try {
    const answer = await Promise.race([fetch(request), late]);
    if (answer && answer.ok) return answer;
    const k = await kept();
    return k || answer || fetch(request);
  } catch (error) {
    const k = await kept();
    if (k) return k;
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

// The page's files, addressed by build, never change: a kept one is taken
// as it is. Anything else from the server, and without a server this
// build's file of that name.
async function file(request) {
  const hit = await caches.match(request);
  if (hit) return hit;
  try {
    return await fetch(request);
  } catch (error) {
    const cache = await caches.open(cacheName);
    const k = await cache.match(request, { ignoreSearch: true });
    if (k) return k;
    throw error;
  }
}

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(request.mode === 'navigate' ? page(request) : file(request));
});
