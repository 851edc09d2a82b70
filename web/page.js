// The page around the game: lays out the picture (and on a touch screen the controls), offers full
// screen, tells the program where its files are and what the page's address asks for, says when
// the run has ended, and offers a new version of the site when one has arrived.
//
// The test hook: ?test-seed=S runs the virtual 16 ms clock of the headless runs with the seed S,
// so the canvas after pass N equals the desktop's `--headless --seed S --frames N --screenshot`.
// With it: frames=N ends the run after N passes, stage=K starts new games at stage K,
// replay=URL plays the replay at URL (with the seed it holds), speed=P runs P passes per
// display frame (test-hook.js reads and checks them). window.zqPage holds what a test reads (the
// last pad bits sampled among them).
'use strict';

(function() {
  var Width = 320;
  var Height = 240;
  // The asset archives the game reads; the sounds come separately, in the background.
  var Archives = ['grp_t.dat', 'map_t.dat', 'adt_t.dat'];
  var ReplayPath = 'replay.txt';
  // The size of the touch controls, in millimetres (CSS's, which a phone keeps close to real
  // ones), and the gap around them in CSS pixels.
  var PadMillimetres = 32;
  var Gap = 14;
  var PixelsPerMillimetre = 96 / 25.4;
  var Hints = {
    keys: 'Arrows move, Z acts, Escape ends, F11 full screen.',
    touch: 'The pad moves, the round button acts (Z), Esc ends.',
    watch: 'Watching a recorded run: the keys and the pad do not move it.',
  };
  var HomeScreenAdvice = 'For full screen, add the page to the home screen: the browser\u2019s ' +
                         'menu (Share on an iPhone), then \u201cAdd to Home Screen\u201d.';
  var Settings = {leftHanded: 'zq-left-handed', vibrate: 'zq-vibrate'};

  var element = function(id) { return document.getElementById(id); };
  var app = element('app');
  var stage = element('stage');
  var canvas = element('screen');
  var bar = element('bar');
  var status = element('status');
  var again = element('again');
  var retry = element('retry');
  var update = element('update');
  var fullscreen = element('fullscreen');
  var settings = element('settings');
  var panel = element('panel');
  var touch = element('touch');
  var confirmBox = element('confirm');

  // What a test (or a curious player) can read.
  var page = window.zqPage = {
    state: 'loading',   // loading, running, ended, failed
    framesPresented: 0,
    firstFrameAt: null, // milliseconds since the page began loading
    savesStored: 0,
    messages: [],       // what the program wrote to its error stream
    missing: [],        // files the site did not have
    stalled: [],        // files whose server went quiet (each time it did)
    passesPerFrame: 1,  // under the test hook's virtual clock
    pad: 0,             // the pad bits of the game's last input sample
    layout: 'keys',     // keys, portrait or landscape (the last two with the touch controls)
    update: 'none',     // none, ready (offered), pending (taken when this run ends), taking
    checkForUpdate: function() { return ZqOffline.check(); },
  };

  var controls = null;     // the touch controls, once attached
  var touchShown = false;  // whether they show (the first touch shows them, a key hides them)
  var hint = Hints.keys;

  function say(text, ended) {
    status.textContent = text;
    status.className = ended ? 'ended' : '';
    // A longer line may wrap the bar onto two rows: the parts below it move down.
    layout();
  }

  // ---- Layout ----

  // The largest whole multiple of the picture from 2x up; where only 1x would fit, the largest
  // fractional scale (a phone's 390-pixel width is filled, not left with bars).
  function pictureScale(width, height) {
    var fit = Math.min(width / Width, height / Height);
    return fit >= 2 ? Math.floor(fit) : fit;
  }

  function place(node, left, top, width, height) {
    node.style.left = Math.round(left) + 'px';
    node.style.top = Math.round(top) + 'px';
    if (width !== undefined) node.style.width = Math.round(width) + 'px';
    if (height !== undefined) node.style.height = Math.round(height) + 'px';
  }

  function sizePicture(scale) {
    canvas.style.width = Math.floor(Width * scale) + 'px';
    canvas.style.height = Math.floor(Height * scale) + 'px';
    return {width: Math.floor(Width * scale), height: Math.floor(Height * scale)};
  }

  function barHeight(width) {
    bar.style.width = Math.round(width) + 'px';
    bar.style.height = 'auto';
    return Math.max(bar.offsetHeight, 36);
  }

  // Places the touch controls: the pad (or, left-handed, the button) on the left at padX, the other
  // at buttonX, both centred on the height y; Escape and F2 above the button.
  function placeControls(padSide, leftX, rightX, y, keysTop) {
    var buttonSide = Math.round(padSide * 0.62);
    touch.style.setProperty('--pad', padSide + 'px');
    touch.style.setProperty('--button', buttonSide + 'px');
    var leftHanded = app.classList.contains('left-handed');
    var pad = element('dpad');
    var button = element('act');
    var keys = element('small-keys');
    var padCentre = leftHanded ? rightX : leftX;
    var buttonCentre = leftHanded ? leftX : rightX;
    place(pad, padCentre - padSide / 2, y - padSide / 2);
    place(button, buttonCentre - buttonSide / 2, y - buttonSide / 2);
    place(keys, buttonCentre - keys.offsetWidth / 2, keysTop);
  }

  function layout() {
    var view = window.visualViewport;
    document.documentElement.style.setProperty('--view-height',
                                               (view ? view.height : innerHeight) + 'px');
    var width = app.clientWidth;
    var height = app.clientHeight;
    var padWanted = PadMillimetres * PixelsPerMillimetre;
    page.layout = !touchShown ? 'keys' : width >= height ? 'landscape' : 'portrait';
    app.dataset.layout = page.layout;
    var barAt;
    var barTall;
    if (page.layout === 'keys') {
      barTall = barHeight(width);
      var box = {width: width, height: height - barTall};
      sizePicture(pictureScale(box.width, box.height));
      place(stage, 0, 0, box.width, box.height);
      barAt = {left: 0, top: box.height};
    } else if (page.layout === 'portrait') {
      // The picture at the top as wide as it goes, the bar under it, the controls below.
      barTall = barHeight(width);
      var keysRow = 40;
      var padSide = Math.min(padWanted, (width - 3 * Gap) / 2);
      var room = height - barTall - padSide - keysRow - 2 * Gap;
      var shown = sizePicture(pictureScale(width, room));
      place(stage, 0, 0, width, shown.height);
      barAt = {left: 0, top: shown.height};
      var controlsTop = shown.height + barTall;
      var controlsHeight = height - controlsTop;
      padSide = Math.min(padSide, controlsHeight - keysRow - Gap);
      var y = controlsTop + keysRow + (controlsHeight - keysRow) / 2;
      placeControls(padSide, Gap + padSide / 2, width - Gap - padSide / 2, y, controlsTop + Gap / 2);
    } else {
      // The picture centred at its largest, the controls in the columns at its sides.
      barTall = barHeight(width);
      var side = Math.min(padWanted, width * 0.2, (height - barTall) * 0.6);
      var shownWide = sizePicture(pictureScale(width - 2 * (side + 2 * Gap), height - barTall));
      place(stage, 0, 0, width, height - barTall);
      barAt = {left: 0, top: height - barTall};
      var column = (width - shownWide.width) / 2;
      side = Math.min(side, column - 2 * Gap);
      placeControls(side, column / 2, width - column / 2, (height - barTall) * 0.6, Gap);
    }
    place(bar, barAt.left, barAt.top, width, barTall);
  }

  function watchLayout() {
    window.addEventListener('resize', layout);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
  }

  // ---- Full screen, or the home screen where a browser has no full screen ----

  function canFullScreen() {
    return document.fullscreenEnabled && !!app.requestFullscreen;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function() {});
    } else if (canFullScreen()) {
      // With the touch controls the whole page goes full screen, else the picture alone.
      var target = page.layout === 'keys' ? stage : app;
      target.requestFullscreen().catch(function(e) { say('Full screen refused: ' + e.message); });
    } else {
      say(HomeScreenAdvice);
    }
    canvas.focus();
  }

  function setUpFullScreen() {
    var installed = window.matchMedia &&
                    matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
    if (installed) fullscreen.hidden = true;
    fullscreen.addEventListener('click', toggleFullScreen);
    window.addEventListener('keydown', function(event) {
      if (event.code !== 'F11') return;
      event.preventDefault();
      toggleFullScreen();
    });
  }

  // ---- Touch controls and their settings ----

  function setting(name, fallback) {
    try {
      var value = localStorage.getItem(Settings[name]);
      return value === null ? fallback : value === '1';
    } catch (e) {
      return fallback;
    }
  }

  function storeSetting(name, value) {
    try { localStorage.setItem(Settings[name], value ? '1' : '0'); } catch (e) {}
  }

  function showHint() {
    if (page.state !== 'running' || page.missing.length || page.update !== 'none') return;
    var racing = ZqRace.hint();
    say(query.has('watch') ? Hints.watch : racing ? racing + ' ' + hint : hint);
  }

  function setUpTouch() {
    var leftHanded = element('left-handed');
    var vibrate = element('vibrate');
    leftHanded.checked = setting('leftHanded', false);
    vibrate.checked = setting('vibrate', true);
    app.classList.toggle('left-handed', leftHanded.checked);
    leftHanded.addEventListener('change', function() {
      storeSetting('leftHanded', leftHanded.checked);
      app.classList.toggle('left-handed', leftHanded.checked);
      layout();
    });
    vibrate.addEventListener('change', function() { storeSetting('vibrate', vibrate.checked); });
    settings.addEventListener('click', function() {
      panel.hidden = !panel.hidden;
      settings.setAttribute('aria-expanded', String(!panel.hidden));
    });
    element('confirm-no').addEventListener('click', function() { confirmBox.hidden = true; });
    element('confirm-yes').addEventListener('click', function() {
      confirmBox.hidden = true;
      controls.tapKey('Escape');
    });
    controls = ZqTouchControls.attach({
      root: touch,
      pad: element('dpad'),
      button: element('act'),
      escape: element('touch-escape'),
      f2: element('touch-f2'),
      vibrate: function() { return vibrate.checked; },
      onEscape: function() { confirmBox.hidden = false; },
      onShown: function(shown) {
        touchShown = shown;
        hint = shown ? Hints.touch : Hints.keys;
        settings.hidden = !shown;
        if (!shown) panel.hidden = true;
        if (!shown && !canFullScreen()) fullscreen.hidden = true;
        if (shown && !canFullScreen()) fullscreen.textContent = 'Add to home screen';
        showHint();
        layout();
      },
    });
  }

  // ---- A new version of the site: offered, and taken between runs ----

  function takeUpdate() {
    if (ZqOffline.take()) {
      page.update = 'taking';
      say('Starting the new version\u2026');
    }
  }

  function setUpUpdates() {
    update.addEventListener('click', function() {
      if (page.state === 'running') {
        // Never in the middle of a run: the page starts the new version when this one ends.
        page.update = 'pending';
        update.hidden = true;
        say('The new version starts when this run ends (Escape ends it).');
      } else {
        takeUpdate();
      }
    });
    ZqOffline.start({
      onUpdateReady: function() {
        if (page.update !== 'none') return;
        page.update = 'ready';
        update.hidden = false;
        say('A new version of the game is ready.');
      },
    });
  }

  // ---- The program ----

  var query = new URLSearchParams(location.search);
  var siteFiles = window.zqSiteFiles || {};
  // The site's name for one of its files (named by a hash of its contents in a built site).
  function located(path) { return siteFiles[path] || path; }

  function ended() {
    page.state = 'ended';
    document.body.classList.add('ended');
    confirmBox.hidden = true;
    if (query.has('watch')) {
      ZqWatch.ended();
      say('The run has been played to its end.', true);
      return;
    }
    ZqRunPanel.runEnded();
    if (page.update === 'pending') {
      takeUpdate();
      return;
    }
    // That a game was kept is no reason why the run ended: the panel offers the run.
    var reasons = page.messages.filter(function(m) { return !/^zq: the run is kept in /.test(m); });
    var last = reasons.length ? reasons[reasons.length - 1] : '';
    var raceProblem = ZqRace.startProblem(last);
    ZqRace.ended();
    say(raceProblem ? 'The race could not start: ' + raceProblem
                    : 'The game has ended.' + (last ? ' ' + last : ''), true);
    again.hidden = false;
    again.focus();
  }

  function failed(what) {
    if (page.state === 'ended' || page.state === 'failed') return;
    page.state = 'failed';
    say('The game could not run: ' + what, true);
    again.hidden = false;
  }

  // The files the program needs before it starts, the program's arguments, and what the page
  // itself does differently for the test hook; a bad value in the hook stops the run here.
  // Watching plays the watched replay in place of any the hook names.
  function runPlan(extraArguments) {
    var fetchFiles = Archives.map(function(name) { return {url: located(name), path: name}; });
    var watching = query.has('watch');
    var hook = ZqTestHook.read(query, ReplayPath, watching ? [] : fetchFiles);
    if (watching) hook.arguments = ZqWatch.programArguments(query.get('watch'), fetchFiles);
    hook.arguments = hook.arguments.concat(ZqRace.programArguments(query, fetchFiles));
    hook.arguments = hook.arguments.concat(extraArguments || []);
    var quietMs = hook.archiveTimeoutMs || ZqLoading.ArchiveQuietMs;
    fetchFiles.forEach(function(file) { file.quietMs = quietMs; });
    page.passesPerFrame = hook.passesPerFrame;
    return {fetchFiles: fetchFiles, hook: hook};
  }

  function startProgram(extraArguments) {
    var plan = runPlan(extraArguments);
    if (plan.hook.problem) {
      failed('the test hook\u2019s ' + plan.hook.problem);
      return;
    }
    var loading = ZqLoading.start(Archives, say, retry);
    window.Module = {
      canvas: canvas,
      arguments: plan.hook.arguments,
      locateFile: function(path) { return located(path); },
      zqLocate: located,
      zqFetchFiles: plan.fetchFiles,
      zqKeptFiles: ['data.dat'],
      zqSoundQuietMs: ZqLoading.SoundQuietMs,
      zqVirtualClock: plan.hook.used,
      zqPassesPerFrame: plan.hook.passesPerFrame,
      print: function(text) {
        ZqRace.printed(text);
        console.log(text);
      },
      printErr: function(text) {
        page.messages.push(text);
        console.warn(text);
      },
      zqFileMissing: function(path, why) {
        page.missing.push(path);
        ZqRace.fileMissing(path, why);
        // Without an archive there is no game: the program ends at once with its line, which the
        // status then shows in place of this one.
        say('Not on the server: ' + path + ' (' + why + ')');
      },
      zqFileProgress: function(path, received, length) {
        // A file already reported missing keeps its line.
        if (!page.missing.length) loading.progress(path, received, length);
      },
      zqFileStalled: function(path, why, again) {
        page.stalled.push(path);
        loading.stall(path, why, again);
      },
      zqFileStored: function() { page.savesStored += 1; },
      zqFramePresented: function() {
        page.framesPresented += 1;
        if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
      },
      zqPadSampled: function(pad) { page.pad = pad; },
      zqRunEnded: ended,
      zqWatch: query.has('watch'),
      zqRunRecorded: ZqRunPanel.runRecorded,
      zqRunKept: function(path, text) { ZqRunPanel.runKept(text); },
      onRuntimeInitialized: function() {
        page.state = 'running';
        showHint();
        canvas.focus();
      },
      // The program returns from main at once when the browser drives its passes; if it never
      // started them (bad options, a failed start-up) the run is already over.
      postRun: function() {
        if (!Module.zqLoopStarted && page.state === 'running') {
          ended();
        } else if (query.has('watch')) {
          ZqWatch.started(Module);
        } else {
          ZqRace.started(Module);
          showHint();
        }
      },
      onAbort: function(what) { failed(String(what)); },
    };
    var script = document.createElement('script');
    script.src = located('zq.js');
    script.onerror = function() { failed('zq.js is not on the server.'); };
    document.body.appendChild(script);
  }

  // Another run: with the new version when one is waiting.
  again.addEventListener('click', function() {
    if (page.update === 'ready') takeUpdate();
    else location.reload();
  });
  setUpFullScreen();
  setUpTouch();
  watchLayout();
  layout();
  setUpUpdates();
  page.relayout = layout;
  // A watched run taken back from its end plays on: the status says what watching is again.
  page.watchResumed = function() { say(Hints.watch); };
  ZqWatch.attach();
  ZqRace.attach();
  ZqRunPanel.attach().then(function(found) { if (found) ZqRace.offerDailyBest(query); });
  ZqRunPanel.dailyArguments(query).then(startProgram, function(error) {
    failed('the daily challenge\u2019s seed did not come: ' + error.message);
  });
})();
