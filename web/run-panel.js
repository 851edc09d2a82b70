// The player's side of the score board, around the game: when a run ends, "Send this run" (to the
// score server that served the page, with the name the browser remembers) and "Save this run" (a
// .zqr download of the replay the game recorded); and the daily challenge, a game on the day's
// seed, whose run the server puts on the day's board. Served without a score server (a static
// host), the page offers the download alone.
'use strict';

var ZqRunPanel = (function() {
  var NameKey = 'zq-player-name';
  // The run the panel offers, kept in the browser until it is sent, saved or dismissed, so a
  // reload or an update never drops it: {text, daily}.
  var OfferedRunKey = 'zq-offered-run';
  var MaxNameCharacters = 24;
  var PollMilliseconds = 500;
  var PollAttempts = 240;     // two minutes: the verdict of a long run waits for a free verifier
  var BoardLimit = 1000;      // the most the board gives in one answer

  var element = function(id) { return document.getElementById(id); };
  var panel = element('run-panel');
  var nameField = element('run-name');
  var sendButton = element('run-send');
  var saveLink = element('run-save');
  var verdictLine = element('run-verdict');
  var dailyButton = element('daily');
  var dismissButton = element('run-dismiss');
  var offered = null;  // the replay the panel offers

  // What a test can read: whether a score server answered, the replay kept, the last verdict.
  var state = {
    server: 'probing',  // probing, yes, no
    replay: null,       // the replay text of the run that ended
    daily: null,        // {date, seed} when this game is the daily challenge
    sent: null,         // the server's id of the run sent
    kept: 0,            // live games kept so far (each offered as it ends)
    verdict: null,      // the server's answer about it, once verified or rejected
  };

  // One or more characters, at most 24, none a control character: the server's own rule.
  function nameProblem(name) {
    var characters = Array.from(name);
    if (characters.length === 0) return 'Give a name to show on the board.';
    if (characters.length > MaxNameCharacters) return 'A name is at most 24 characters.';
    if (characters.some(function(c) { return /[\u0000-\u001f\u007f-\u009f]/.test(c); })) {
      return 'A name cannot hold control characters.';
    }
    return '';
  }

  function storedName() {
    try { return localStorage.getItem(NameKey) || ''; } catch (e) { return ''; }
  }

  function storeName(name) {
    try { localStorage.setItem(NameKey, name); } catch (e) {}
  }

  function keepOffered() {
    try {
      localStorage.setItem(OfferedRunKey, JSON.stringify({text: state.replay, daily: state.daily}));
      return true;
    } catch (e) {
      return false;
    }
  }

  function storedOffer() {
    try {
      var offer = JSON.parse(localStorage.getItem(OfferedRunKey) || 'null');
      return offer && typeof offer.text === 'string' ? offer : null;
    } catch (e) {
      return null;
    }
  }

  // Sent, saved or dismissed: the browser no longer holds it for the player.
  function forgetOffered() {
    try { localStorage.removeItem(OfferedRunKey); } catch (e) {}
  }

  function tell(text) {
    verdictLine.textContent = text;
    if (window.zqPage.relayout) window.zqPage.relayout();
  }

  // A JSON answer, or an error saying what came instead: its message is the server's own reason
  // when it gave one, with the answer's status and, from a busy server, its Retry-After.
  function getJson(url, init) {
    return fetch(url, init).then(function(answer) {
      return answer.text().then(function(text) {
        var body = null;
        try { body = JSON.parse(text); } catch (e) {}
        if (!answer.ok) {
          var error = new Error(body && typeof body.error === 'string' ? body.error :
                                'the server answered ' + answer.status);
          error.status = answer.status;
          error.retryAfter = answer.headers.get('Retry-After');
          throw error;
        }
        if (body === null) throw new Error('the server\u2019s answer is not JSON');
        return body;
      });
    });
  }

  // The server's queue is full, for this browser's address (429) or for all (503): no verdict.
  function isBusy(error) { return error.status === 429 || error.status === 503; }

  // Retry-After in seconds, or null when it is absent or an HTTP date.
  function retrySeconds(error) {
    return /^[0-9]{1,6}$/.test(error.retryAfter || '') ? Number(error.retryAfter) : null;
  }

  function busyText(error) {
    var seconds = retrySeconds(error);
    return 'The server is busy; try again ' + (seconds === null ? 'later' : 'in ' + seconds + ' s') +
           ' (' + error.message + ').';
  }

  // Once, at load: a score server answers /healthz with "ok"; a static host has no such file or
  // answers with a page of its own.
  function probe() {
    return fetch('/healthz', {cache: 'no-store'}).then(function(answer) {
      if (!answer.ok) return false;
      return answer.text().then(function(text) { return text.trim() === 'ok'; });
    }).catch(function() { return false; }).then(function(found) {
      state.server = found ? 'yes' : 'no';
      // Watching, the page plays someone's run: the day's game starts from the board's page.
      dailyButton.hidden = !found || new URLSearchParams(location.search).has('watch');
      sendButton.hidden = !found;
      if (window.zqPage.relayout) window.zqPage.relayout();
      return found;
    });
  }

  // The run's place among the board's runs of its rules (and of its day), or null below them.
  function boardPlace(run, day) {
    var url = '/api/board?limit=' + BoardLimit + '&rules=' + encodeURIComponent(run.rules) +
              (day ? '&date=' + encodeURIComponent(day) : '');
    return getJson(url).then(function(board) {
      for (var i = 0; i < board.runs.length; ++i) {
        if (board.runs[i].id === run.id) return i + 1;
      }
      return null;
    }).catch(function() { return null; });
  }

  // The rank: the server's own when its answer has one, else the run's place on the board; for a
  // daily run, its place on the day's board too.
  function showVerdict(run) {
    state.verdict = run;
    if (run.status === 'rejected') {
      tell('The board refused the run: ' + run.reason);
      return;
    }
    var rank = typeof run.rank === 'number' ? Promise.resolve(run.rank) : boardPlace(run, null);
    var daily = run.daily ? boardPlace(run, run.daily) : Promise.resolve(null);
    Promise.all([rank, daily]).then(function(places) {
      state.verdict.shownRank = places[0];
      state.verdict.dailyRank = places[1];
      var text = 'Verified: score ' + run.score + ', stage ' + run.stage + ', ' +
                 (places[0] ? 'rank ' + places[0] : 'below the board\u2019s ' + BoardLimit);
      if (places[1]) text += '; rank ' + places[1] + ' on the daily board of ' + run.daily;
      tell(text + '.');
    });
  }

  function poll(id, attempt) {
    var again = function(milliseconds) {
      if (attempt >= PollAttempts) {
        tell('The run is waiting to be checked; the board will show it when it is.');
      } else {
        setTimeout(function() { poll(id, attempt + 1); }, milliseconds);
      }
    };
    getJson('/api/runs/' + encodeURIComponent(id), {cache: 'no-store'}).then(function(run) {
      if (run.status === 'verified' || run.status === 'rejected') {
        showVerdict(run);
      } else if (run.status === 'unjudged') {
        // The server's machine failed at it several times; an operator has it judged again.
        state.verdict = run;
        tell('Not judged yet: the server could not judge the run; it will be tried again. ' +
             'This is not a rejection: the board will show it once it is judged.');
      } else if (run.status === 'queued') {
        again(PollMilliseconds);
      } else {
        tell('No verdict: the server gives the run a status this page does not know (' +
             run.status + ').');
      }
    }).catch(function(error) {
      // A store busy for a moment says when to ask again; the run stays queued meanwhile.
      if (isBusy(error)) {
        again(Math.max(PollMilliseconds, 1000 * (retrySeconds(error) || 1)));
      } else {
        tell('No verdict: ' + error.message);
      }
    });
  }

  function send() {
    var name = nameField.value.trim();
    var problem = nameProblem(name);
    if (problem) {
      tell(problem);
      nameField.focus();
      return;
    }
    storeName(name);
    sendButton.disabled = true;
    tell('Sending\u2026');
    getJson('/api/runs?name=' + encodeURIComponent(name), {
      method: 'POST',
      headers: {'Content-Type': 'text/plain; charset=utf-8'},
      body: state.replay,
    }).then(function(answer) {
      state.sent = answer.id;
      forgetOffered();
      tell('Sent; the server is playing it again\u2026');
      poll(answer.id, 0);
    }).catch(function(error) {
      if (error.status === 409) {
        // The same run, sent first under another name: it counts there, and sending it again
        // changes nothing. It can still be saved.
        tell('Sent by another player first: ' + error.message + '.');
        return;
      }
      sendButton.disabled = false;
      tell(isBusy(error) ? busyText(error) : 'The run was not sent: ' + error.message);
    });
  }

  // The replay's file name says when the run ended, in the player's own time.
  function fileName() {
    var now = new Date();
    var two = function(n) { return String(n).padStart(2, '0'); };
    return 'zq-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
           two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.zqr';
  }

  // The replay of the run that has just ended, as the program recorded it.
  function runRecorded(text) {
    state.replay = text;
    if (saveLink.href) URL.revokeObjectURL(saveLink.href);
    saveLink.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    saveLink.download = fileName();
  }

  // When a run has ended: the panel, if the game recorded one it has not offered yet.
  function runEnded() {
    if (state.replay === null || state.replay === offered) return;
    offered = state.replay;
    state.verdict = null;
    nameField.value = nameField.value || storedName();
    sendButton.disabled = false;
    panel.hidden = false;
    var kept = keepOffered();
    tell((state.daily ? 'The daily challenge of ' + state.daily.date + '.' : '') +
         (kept ? '' : ' The browser could not keep the run: send or save it now.'));
  }

  // A run offered before a reload or an update and neither sent, saved nor dismissed: offered
  // again, as it was.
  function offerStored() {
    var offer = storedOffer();
    // Watching someone's run, the page offers none of the player's own.
    if (!offer || new URLSearchParams(location.search).has('watch')) return;
    var daily = state.daily;
    state.daily = offer.daily || null;
    runRecorded(offer.text);
    runEnded();
    state.daily = daily;
    tell('A run from before the page was reloaded: send it, save it or dismiss it.');
  }

  // A live game kept as it ended (game over, the ending, F2, or Escape in the middle of one): the
  // panel offers it at once, while the program goes on to the title.
  function runKept(text) {
    state.kept += 1;
    runRecorded(text);
    runEnded();
  }

  // The program's arguments for the daily challenge (after fetching the day's seed), or none.
  function dailyArguments(query) {
    if (!query.has('daily')) return Promise.resolve([]);
    return getJson('/api/daily', {cache: 'no-store'}).then(function(daily) {
      state.daily = daily;
      return ['--seed', String(daily.seed)];
    });
  }

  function attach() {
    window.zqPage.runs = state;
    sendButton.addEventListener('click', send);
    nameField.addEventListener('keydown', function(event) {
      if (event.key === 'Enter') send();
    });
    saveLink.addEventListener('click', forgetOffered);
    dismissButton.addEventListener('click', function() {
      forgetOffered();
      panel.hidden = true;
      if (window.zqPage.relayout) window.zqPage.relayout();
    });
    offerStored();
    dailyButton.addEventListener('click', function() {
      location.href = location.pathname + '?daily';
    });
    return probe();
  }

  return {attach: attach, runRecorded: runRecorded, runKept: runKept, runEnded: runEnded,
          dailyArguments: dailyArguments};
})();
