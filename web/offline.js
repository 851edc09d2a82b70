// The page offline: a service worker (sw.js) keeps the game's files after the first visit. When a
// new version of the site has been stored beside the one in use, the page hears of it
// (onUpdateReady) and may take it (take()): the waiting worker takes over and the page loads again
// as the new version. The save lives in IndexedDB, which a new version leaves alone.
'use strict';

window.ZqOffline = (function() {
  // How often a page left open looks for a new version.
  var UpdateCheckMs = 60 * 60 * 1000;
  var registration = null;
  var taking = false;

  function watchFor(onUpdateReady) {
    function waiting() {
      // The first install has nothing to replace.
      if (registration.waiting && navigator.serviceWorker.controller) onUpdateReady();
    }
    waiting();
    registration.addEventListener('updatefound', function() {
      var worker = registration.installing;
      if (!worker) return;
      worker.addEventListener('statechange', function() {
        if (worker.state === 'installed') waiting();
      });
    });
  }

  // options: {onUpdateReady()}
  function start(options) {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    navigator.serviceWorker.addEventListener('controllerchange', function() {
      if (taking) location.reload();
    });
    // The worker's own file always comes from the network, never from the HTTP cache.
    navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).then(function(found) {
      registration = found;
      watchFor(options.onUpdateReady);
      setInterval(check, UpdateCheckMs);
      document.addEventListener('visibilitychange', function() {
        if (document.visibilityState === 'visible') check();
      });
    }).catch(function(e) {
      console.warn('zq: the page is not kept for offline play: ' + e.message);
    });
  }

  function check() {
    if (registration) return registration.update().catch(function() {});
    return Promise.resolve();
  }

  function take() {
    if (!registration || !registration.waiting) return false;
    taking = true;
    registration.waiting.postMessage('take-update');
    return true;
  }

  return {start: start, check: check, take: take};
})();
