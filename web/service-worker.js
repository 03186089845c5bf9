'use strict';
// Keeps the page's files for use offline. Each request goes to the server
// first, so a new version arrives as soon as it is served, and falls back on
// the kept copy when the server cannot be reached.
const CACHE = 'pair-coded-pictures';
const FILES = ['./', 'index.html', 'style.css', 'favicon.svg', 'app.js', 'zip.js', 'worker.js', 'pcpweb.js', 'pcpweb.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() =>
        caches.match(request, { ignoreSearch: true }).then((kept) => kept || Promise.reject(new Error('offline'))),
      ),
  );
});
