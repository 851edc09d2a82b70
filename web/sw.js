// The page's service worker: stores the site's files when it installs, so the game loads and plays
// with no network. Every file but the page itself and this worker is named by a hash of its
// contents (web/stamp-site fills in the version and the list), so a stored copy is never taken
// for a newer one. The page and this worker come from the network first.
'use strict';

const Version = '@SITE_VERSION@';
const Files = /* @SITE_FILES@ */ [];
const CacheName = 'zq-' + Version;
const PageKey = './';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CacheName).then((cache) => cache.addAll([PageKey, ...Files])));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith('zq-') && name !== CacheName)
           .map((name) => caches.delete(name)))).then(() => self.clients.claim()));
});

// The page asks for the waiting version once the player has chosen to take it.
self.addEventListener('message', (event) => {
  if (event.data === 'take-update') self.skipWaiting();
});

// The page from the network (stored for the next offline visit), else the stored one.
async function page(request) {
  try {
    const response = await fetch(request);
    if (response.ok) {
      const cache = await caches.open(CacheName);
      await cache.put(PageKey, response.clone());
    }
    return response;
  } catch (e) {
    const stored = await caches.match(PageKey);
    if (stored) return stored;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
    return;
  }
  // A file named by its contents never changes: any stored copy will do (a version still
  // waiting has stored its own files too).
  event.respondWith(caches.match(request).then((stored) => stored || fetch(request)));
});
