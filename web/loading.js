// What the page says while the archives arrive: how much of them has come, and which one did not
// come at all (its server went quiet) with a button that asks for it again.
'use strict';

var ZqLoading = (function() {
  // How long an archive's server may send nothing before the page stops waiting for it and asks
  // the player. A slow line that still delivers is never cut off: only silence counts.
  var ArchiveQuietMs = 30000;
  // The sounds come in the background; one that stalls is a missing sound, as on the desktop.
  var SoundQuietMs = 60000;

  function amount(bytes) {
    if (bytes < 1024 * 1024) return Math.round(bytes / 1024) + ' KB';
    return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
  }

  // files: the names of the archives; say(text): the status line; retryButton: "Try again".
  function start(files, say, retryButton) {
    var arrived = {};   // name -> {received, length}
    var stalled = [];   // {name, retry}

    function progressLine() {
      var received = 0;
      var length = 0;
      var known = files.every(function(name) {
        return arrived[name] && arrived[name].length !== null;
      });
      files.forEach(function(name) {
        if (!arrived[name]) return;
        received += arrived[name].received;
        if (known) length += arrived[name].length;
      });
      return 'Loading\u2026 ' + amount(received) + (known ? ' of ' + amount(length) : '');
    }

    function progress(name, received, length) {
      if (files.indexOf(name) < 0) return;
      arrived[name] = {received: received, length: length};
      if (!stalled.length) say(progressLine());
    }

    function stall(name, why, retry) {
      stalled.push({name: name, retry: retry});
      say('Did not arrive: ' + stalled.map(function(s) { return s.name; }).join(', ') +
          ' (' + why + ')');
      retryButton.hidden = false;
    }

    retryButton.addEventListener('click', function() {
      var again = stalled;
      stalled = [];
      retryButton.hidden = true;
      again.forEach(function(s) {
        delete arrived[s.name];
        s.retry();
      });
      say(progressLine());
    });

    return {progress: progress, stall: stall};
  }

  return {start: start, ArchiveQuietMs: ArchiveQuietMs, SoundQuietMs: SoundQuietMs};
})();
