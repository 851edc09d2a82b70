// Watching a run: /play/?watch=URL plays the replay at URL as the game played it, with the
// player's own input ignored. Pause and play, 1x to 8x, and a bar with the pass and the total; a
// seek puts the run back to the nearest of the program's snapshots before the chosen pass and
// plays the rules alone, unseen and silent, up to it (the program's zq_watch_* functions). Sound
// mutes above 1x.
'use strict';

var ZqWatch = (function() {
  var PassesPerSecond = 60;
  var Speeds = [1, 2, 4, 8];
  var ReplayPath = 'watched.zqr';

  var element = function(id) { return document.getElementById(id); };
  var controls = element('watch');
  var playButton = element('watch-play');
  var bar = element('watch-bar');
  var shown = element('watch-pass');
  var speedButtons = element('watch-speeds');

  var program = null;
  var speed = 1;
  var paused = false;
  var seeking = false;  // while the bar is held, it shows where the pointer is, not the run
  // What a test reads and calls: the pass shown, the total, and a seek or stop at a pass.
  var state = {
    total: 0,
    pass: 0,
    seekMs: null,       // how long the last seek took to be shown, in milliseconds
    seekWorkMs: null,   // of which the program's own work (the passes played)
    // The snapshots the program keeps of the run: how many, and their bytes.
    snapshots: function() {
      return program ? {count: program._zq_watch_snapshot_count(),
                        bytes: program._zq_watch_snapshot_bytes()} : {count: 0, bytes: 0};
    },
    seek: function(pass) { return seek(pass); },
    stopAt: function(pass) { if (program) program._zq_watch_stop_at(pass); },
    setSpeed: function(n) { setSpeed(n); },
    pause: function() { setPaused(true); },
  };

  function clock(passes) {
    var seconds = Math.floor(passes / PassesPerSecond);
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
  }

  function pace() {
    if (!program) return;
    program._zq_watch_set_speed(paused ? 0 : speed);
    if (program.zqSetMuted) program.zqSetMuted(speed > 1);
    playButton.textContent = paused ? 'Play' : 'Pause';
    Array.prototype.forEach.call(speedButtons.children, function(button) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.speed) === speed));
    });
  }

  function setSpeed(n) {
    speed = n;
    paused = false;
    pace();
  }

  function setPaused(value) {
    paused = value;
    pace();
  }

  function seek(pass) {
    if (!program) return false;
    var started = performance.now();
    var done = program._zq_watch_seek(pass) === 1;
    state.seekWorkMs = performance.now() - started;
    if (done) {
      var wasEnded = window.zqPage.state === 'ended';
      window.zqPage.state = 'running';
      document.body.classList.remove('ended');
      if (wasEnded && window.zqPage.watchResumed) window.zqPage.watchResumed();
    }
    // The chosen pass is seen in the next display frame (and a seek to the start runs its passes
    // there): the time is taken after it.
    requestAnimationFrame(function() {
      state.seekMs = performance.now() - started;
    });
    pace();
    return done;
  }

  // Every display frame: the bar follows the run, and a pause at the end shows it as ended.
  function follow() {
    if (program && program._zq_watch_pass) {
      state.pass = program._zq_watch_pass();
      if (!seeking) bar.value = state.pass;
      shown.textContent = 'pass ' + state.pass + ' / ' + state.total + '  (' +
                          clock(state.pass) + ' / ' + clock(state.total) + ')';
    }
    requestAnimationFrame(follow);
  }

  // The program's arguments and files for watching the replay at `url`.
  function programArguments(url, fetchFiles) {
    fetchFiles.push({url: url, path: ReplayPath});
    return ['--play', ReplayPath];
  }

  // Once the program runs: the controls come alive.
  function started(module) {
    program = module;
    state.total = program._zq_watch_total();
    bar.max = state.total;
    controls.hidden = false;
    if (window.zqPage.relayout) window.zqPage.relayout();
    pace();
    // The test hook: stops at a pass, before the first pass has run.
    var query = new URLSearchParams(location.search);
    if (query.has('test-seed') && query.has('stop-at')) state.stopAt(Number(query.get('stop-at')));
    requestAnimationFrame(follow);
  }

  // The run played to its end (or the replay was cut short): seeking back starts it again.
  function ended() {
    paused = true;
    playButton.textContent = 'Play';
  }

  function attach() {
    window.zqPage.watch = state;
    Speeds.forEach(function(n) {
      var button = document.createElement('button');
      button.type = 'button';
      button.dataset.speed = String(n);
      button.textContent = n + '\u00d7';
      button.addEventListener('click', function() { setSpeed(n); });
      speedButtons.appendChild(button);
    });
    playButton.addEventListener('click', function() {
      // Play at the end starts the run again from its first pass.
      if (paused && state.pass >= state.total) seek(0);
      setPaused(!paused);
    });
    bar.addEventListener('input', function() { seeking = true; });
    bar.addEventListener('change', function() {
      seeking = false;
      seek(Number(bar.value));
    });
  }

  return {attach: attach, programArguments: programArguments, started: started, ended: ended};
})();
