// One file from the site, read as its bytes arrive, and given up when the server goes quiet.
// A request that has sent nothing (no answer, or no more of its body) for `quietMs` is aborted:
// a slow line that still delivers is waited for, a stalled one is not waited for for ever.
//
//   ZqFetch.bytes(url, quietMs, onProgress) -> Promise of an ArrayBuffer
//     onProgress(received, length): after every piece; length is the Content-Length, or null
//     when the server does not say (or the body arrives encoded, when the two differ).
//   A time-out rejects with an error whose `timedOut` is true.
mergeInto(LibraryManager.library, {
  $ZqFetch: {
    // For a request the page gives no time for (the page's own are in web/loading.js).
    DefaultQuietMs: 30000,

    bytes: function(url, quietMs, onProgress) {
      quietMs = quietMs || ZqFetch.DefaultQuietMs;
      var controller = new AbortController();
      var timedOut = false;
      var timer = null;
      var wait = function() {
        clearTimeout(timer);
        timer = setTimeout(function() {
          timedOut = true;
          controller.abort();
        }, quietMs);
      };
      var settle = function(error) {
        clearTimeout(timer);
        if (timedOut) {
          var late = new Error('no answer from the server for ' +
                               Math.round(quietMs / 1000) + ' s');
          late.timedOut = true;
          throw late;
        }
        throw error;
      };
      wait();
      return fetch(url, {signal: controller.signal}).then(function(response) {
        if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
        var header = response.headers.get('Content-Length');
        var encoded = response.headers.get('Content-Encoding');
        var length = header !== null && !encoded && /^\d+$/.test(header) ? Number(header) : null;
        if (!response.body) return response.arrayBuffer();
        var reader = response.body.getReader();
        var pieces = [];
        var received = 0;
        if (onProgress) onProgress(0, length);
        var next = function() {
          wait();
          return reader.read().then(function(step) {
            if (step.done) return;
            pieces.push(step.value);
            received += step.value.length;
            if (onProgress) onProgress(received, length);
            return next();
          });
        };
        return next().then(function() {
          var whole = new Uint8Array(received);
          var at = 0;
          pieces.forEach(function(piece) {
            whole.set(piece, at);
            at += piece.length;
          });
          return whole.buffer;
        });
      }).then(function(bytes) {
        clearTimeout(timer);
        return bytes;
      }, settle);
    },
  },
});
