// Racing a run's ghost: /play/?race=URL[&name=NAME] fetches the run at URL and plays it beside the
// player's game (the program's --race, with --ghost-name NAME). While it plays, G and a button show
// and hide the ghost, and a slider sets its opacity (the program's zq_race_* functions); the choice
// is kept in the browser and given to the next race as --show-ghost or --hide-ghost and
// --ghost-opacity. Beside "Daily", "Race today's best" starts the daily challenge against the
// best verified run of the day, once there is one.
'use strict';

var ZqRace = (function() {
  // Where the raced run lies in the program's folder; the ghost's name when the address gives none.
  var GhostPath = 'ghost.zqr';
  var Stored = {shown: 'zq-ghost-shown', opacity: 'zq-ghost-opacity'};
  var NoRace = -1;  // what the program's zq_race_* functions answer when it races nothing

  var element = function(id) { return document.getElementById(id); };
  var controls = element('race');
  var toggleButton = element('race-toggle');
  var opacityControl = element('race-opacity');
  var bestButton = element('race-best');

  var program = null;
  var url = null;  // the raced run's
  // What a test reads: whether the address asks for a race, the ghost's name as the program said
  // it races it, why its run did not come, the ghost's look as the program has it, and the day's
  // best run offered.
  var state = {
    requested: false,
    name: null,
    fetchProblem: null,
    shown: null,
    opacity: null,
    best: null,  // {date, id, name} of the run "Race today's best" races
    bestLooked: false,  // whether the server has been asked for it
  };

  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }

  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) {}
  }

  // The program's arguments and files for a race, from the page's address; none when it asks for
  // no race or watches a run (watching plays someone's run alone).
  function programArguments(query, fetchFiles) {
    state.requested = query.has('race') && !query.has('watch');
    if (!state.requested) return [];
    url = query.get('race');
    fetchFiles.push({url: url, path: GhostPath});
    var args = ['--race', GhostPath];
    if (query.has('name')) args.push('--ghost-name', query.get('name'));
    // Only what the program answered is stored (see remember); anything else is left out.
    var shown = stored(Stored.shown);
    if (shown === '1' || shown === '0') args.push(shown === '1' ? '--show-ghost' : '--hide-ghost');
    var opacity = stored(Stored.opacity);
    if (/^[0-9]{1,3}$/.test(opacity || '')) args.push('--ghost-opacity', opacity);
    return args;
  }

  // A file the program was to read did not come: the raced run's reason is the race's.
  function fileMissing(path, why) {
    if (state.requested && path === GhostPath) state.fetchProblem = why;
  }

  // A line of the program's output: "zq: racing NAME" once its race has started.
  function printed(text) {
    var started = /^zq: racing (.*)$/.exec(text);
    if (started) state.name = started[1];
  }

  // Why a race the address asked for did not start, when the program ended before playing;
  // `said` is the program's last line. Null when no race was asked for or it did start.
  function startProblem(said) {
    if (!state.requested || state.name !== null) return null;
    if (state.fetchProblem) return 'the run at ' + url + ' did not come (' + state.fetchProblem + ').';
    return said || 'the program gave no reason.';
  }

  // What the status says while racing, before the keys' hint; null when not racing.
  function hint() {
    return program ? 'Racing ' + state.name + '; G shows or hides the ghost.' : null;
  }

  // The look as the program now has it, shown and kept for the next race.
  function remember() {
    state.shown = program._zq_race_ghost_shown() === 1;
    state.opacity = program._zq_race_ghost_opacity();
    toggleButton.textContent = state.shown ? 'Hide the ghost' : 'Show the ghost';
    toggleButton.setAttribute('aria-pressed', String(!state.shown));
    opacityControl.value = String(state.opacity);
    store(Stored.shown, state.shown ? '1' : '0');
    store(Stored.opacity, String(state.opacity));
  }

  function toggle() {
    if (!program) return;
    program._zq_race_toggle_ghost();
    remember();
  }

  // Once the program plays: the controls come alive if it races.
  function started(module) {
    if (module._zq_race_ghost_shown() === NoRace) return;
    program = module;
    opacityControl.min = String(program._zq_race_ghost_opacity_min());
    opacityControl.max = String(program._zq_race_ghost_opacity_max());
    remember();
    controls.hidden = false;
    if (window.zqPage.relayout) window.zqPage.relayout();
  }

  // The run is over: the ghost's look no longer changes.
  function ended() {
    program = null;
    controls.hidden = true;
  }

  // Offers "Race today's best" when the day's board has a verified run (the server's board lists
  // only those); nothing otherwise, and nothing when the page already races or watches.
  function offerDailyBest(query) {
    if (query.has('race') || query.has('watch')) return Promise.resolve(null);
    var getJson = function(url) {
      return fetch(url, {cache: 'no-store'}).then(function(answer) {
        if (!answer.ok) throw new Error(url + ' answered ' + answer.status);
        return answer.json();
      });
    };
    return getJson('/api/daily').then(function(daily) {
      return getJson('/api/board?limit=1&date=' + encodeURIComponent(daily.date))
          .then(function(board) {
            var best = board.runs && board.runs[0];
            if (!best) return null;
            state.best = {date: daily.date, id: Number(best.id), name: String(best.name)};
            bestButton.title = 'The daily challenge against ' + state.best.name + '\u2019s run ' +
                               '(score ' + best.score + ')';
            bestButton.hidden = false;
            if (window.zqPage.relayout) window.zqPage.relayout();
            return state.best;
          });
    }).catch(function(error) {
      console.warn('zq: no run of the day to race: ' + error.message);
      return null;
    }).then(function(best) {
      state.bestLooked = true;
      return best;
    });
  }

  function attach() {
    window.zqPage.race = state;
    toggleButton.addEventListener('click', toggle);
    opacityControl.addEventListener('input', function() {
      if (!program) return;
      program._zq_race_set_ghost_opacity(Number(opacityControl.value));
      remember();
    });
    window.addEventListener('keydown', function(event) {
      var typing = event.target && event.target.tagName === 'INPUT' && event.target.type === 'text';
      if (event.code !== 'KeyG' || event.repeat || typing || !program) return;
      event.preventDefault();
      toggle();
    });
    bestButton.addEventListener('click', function() {
      if (!state.best) return;
      location.href = location.pathname + '?daily&race=' +
                      encodeURIComponent('/runs/' + state.best.id + '.zqr') + '&name=' +
                      encodeURIComponent(state.best.name);
    });
  }

  return {attach: attach, programArguments: programArguments, fileMissing: fileMissing,
          printed: printed, startProblem: startProblem, hint: hint, started: started,
          ended: ended, offerDailyBest: offerDailyBest};
})();
