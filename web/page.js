// The page around the game: sizes the picture, offers full screen, tells the program where its
// files are and what the page's address asks for, and says when the run has ended.
//
// The test hook: ?test-seed=S runs the virtual 16 ms clock of the headless runs with the seed S,
// so the canvas after pass N equals the desktop's `--headless --seed S --frames N --screenshot`.
// With it: frames=N ends the run after N passes, stage=K starts new games at stage K,
// replay=URL plays the replay at URL (with the seed it holds), speed=P runs P passes per
// display frame.
'use strict';

(function() {
  var Width = 320;
  var Height = 240;
  // The asset archives the game reads; the sounds come separately, in the background.
  var Archives = ['grp_t.dat', 'map_t.dat', 'adt_t.dat'];
  var ReplayPath = 'replay.txt';

  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  var status = document.getElementById('status');
  var again = document.getElementById('again');
  var fullscreen = document.getElementById('fullscreen');

  // What a test (or a curious player) can read.
  var page = window.zqPage = {
    state: 'loading',   // loading, running, ended, failed
    framesPresented: 0,
    firstFrameAt: null, // milliseconds since the page began loading
    savesStored: 0,
    messages: [],       // what the program wrote to its error stream
    missing: [],        // files the site did not have
  };

  function say(text, ended) {
    status.textContent = text;
    status.className = ended ? 'ended' : '';
  }

  // The largest whole multiple of the picture that fits the space it has.
  function fit() {
    var scale = Math.max(1, Math.floor(Math.min(stage.clientWidth / Width,
                                                 stage.clientHeight / Height)));
    canvas.style.width = Width * scale + 'px';
    canvas.style.height = Height * scale + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function() {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function(e) { say('Full screen refused: ' + e.message); });
    }
    canvas.focus();
  }
  fullscreen.addEventListener('click', toggleFullScreen);
  window.addEventListener('keydown', function(event) {
    if (event.code !== 'F11') return;
    event.preventDefault();
    toggleFullScreen();
  });
  again.addEventListener('click', function() { location.reload(); });

  var query = new URLSearchParams(location.search);
  var args = [];
  var fetchFiles = Archives.map(function(name) { return {url: name, path: name}; });
  var virtualClock = query.has('test-seed');
  if (virtualClock) {
    if (query.has('replay')) {
      // The replay holds its own seed.
      fetchFiles.push({url: query.get('replay'), path: ReplayPath});
      args.push('--play', ReplayPath);
    } else {
      args.push('--seed', query.get('test-seed'));
    }
    if (query.has('frames')) args.push('--frames', query.get('frames'));
    if (query.has('stage')) args.push('--stage', query.get('stage'));
  }

  function ended() {
    page.state = 'ended';
    document.body.classList.add('ended');
    var why = page.messages.length ? ' ' + page.messages[page.messages.length - 1] : '';
    say('The game has ended.' + why, true);
    again.hidden = false;
    again.focus();
  }

  function failed(what) {
    if (page.state === 'ended' || page.state === 'failed') return;
    page.state = 'failed';
    say('The game could not run: ' + what, true);
    again.hidden = false;
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    zqFetchFiles: fetchFiles,
    zqKeptFiles: ['data.dat'],
    zqVirtualClock: virtualClock,
    zqPassesPerFrame: Math.max(1, parseInt(query.get('speed') || '1', 10) || 1),
    print: function(text) { console.log(text); },
    printErr: function(text) {
      page.messages.push(text);
      console.warn(text);
    },
    zqFileMissing: function(path, why) {
      page.missing.push(path);
      // The game runs on without it, as on the desktop; the player learns why a part is blank.
      say('Not on the server: ' + path + ' (' + why + ')');
    },
    zqFileStored: function() { page.savesStored += 1; },
    zqFramePresented: function() {
      page.framesPresented += 1;
      if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
    },
    zqRunEnded: ended,
    onRuntimeInitialized: function() {
      page.state = 'running';
      if (!page.missing.length) say('Arrows move, Z acts, Escape ends, F11 full screen.');
      canvas.focus();
    },
    // The program returns from main at once when the browser drives its passes; if it never
    // started them (bad options, a failed start-up) the run is already over.
    postRun: function() {
      if (!Module.zqLoopStarted && page.state === 'running') ended();
    },
    onAbort: function(what) { failed(String(what)); },
  };

  var script = document.createElement('script');
  script.src = 'zq.js';
  script.onerror = function() { failed('zq.js is not on the server.'); };
  document.body.appendChild(script);
})();
