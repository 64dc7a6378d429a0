// The service worker: keeps the page, the program, its face and the research
// notes, so that after one visit the game loads and plays without a network,
// and lets a newly published build in at the very next visit.
//
// SITE, written in front of this file when the site is laid out, names this
// build's version and the files it keeps. Every file but the two pages is
// asked for with a stamp of its content (app.js?v=0123456789), so an address
// always means the same bytes:
// - a page (the game's, the research notes) comes from the network whenever
//   the network answers, and only otherwise from the kept copy: an online visit
//   always shows the build that is published, and that page names its files;
// - any other file comes from the kept copy when this build keeps it, and
//   otherwise from the network (a newer page asking for a newer file).
// A new build's worker keeps all its files first, then takes over at once and
// drops the copies of older builds. If keeping fails, the old worker stays.
'use strict';

const CACHE = `boralmi-${SITE.version}`;
const PAGES = { '': 'index.html', 'index.html': 'index.html', 'research.html': 'research.html' };

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(SITE.files))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key.startsWith('boralmi-') && key !== CACHE)
      .map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

// The kept copy of a page, by its name within the worker's scope.
function keptPage(request) {
  const name = new URL(request.url).pathname.slice(new URL(self.registration.scope).pathname.length);
  const page = PAGES[name];
  if (!page) return Response.error();
  return caches.open(CACHE)
    .then((cache) => cache.match(page, { ignoreSearch: true, ignoreVary: true }))
    .then((kept) => kept || Response.error());
}

function keptOrFetched(request) {
  return caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreVary: true }))
    .then((kept) => kept || fetch(request));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(() => keptPage(request)));
  } else {
    event.respondWith(keptOrFetched(request));
  }
});
