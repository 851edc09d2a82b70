// The page's test hook, read from its address: ?test-seed=S runs the virtual 16 ms clock of the
// headless runs. With it: frames=N, stage=K and replay=URL become the program's own options (the
// program refuses a bad value with its one-line message, which ends the run), speed=P runs P
// passes per display frame and archive-timeout=MS shortens the wait for a stalled archive.
// What the page parses itself it checks here: a bad value is refused with a message, never taken
// for something else.
'use strict';

var ZqTestHook = (function() {
  // The passes of one display frame run back to back, before the browser may draw or answer
  // anything. A pass of play costs about 0.09 ms of processor time (the node program, the same
  // WebAssembly, plays stage-01's 2028 passes in 0.17 s on a loaded build machine), so 64 of them
  // take about 6 ms: a third of a 60 Hz frame, with room for a machine twice as slow. A larger
  // speed is taken as this; an unbounded one (10^8) would hold the tab for hours.
  var MostPassesPerFrame = 64;
  // The shortest wait for a stalled archive a test may ask for, and the longest: a day.
  var ArchiveTimeoutRange = [100, 86400000];

  // A whole number written as digits alone, or null.
  function wholeNumber(text) {
    return /^[0-9]{1,15}$/.test(text) ? Number(text) : null;
  }

  // {used, arguments, passesPerFrame, archiveTimeoutMs (null: the page's own), problem}; with a
  // problem the run must not start.
  function read(query, replayPath, fetchFiles) {
    var hook = {used: query.has('test-seed'), arguments: [], passesPerFrame: 1,
                archiveTimeoutMs: null, problem: null};
    if (!hook.used) return hook;
    if (query.has('replay')) {
      // The replay holds its own seed.
      fetchFiles.push({url: query.get('replay'), path: replayPath});
      hook.arguments.push('--play', replayPath);
    } else {
      hook.arguments.push('--seed', query.get('test-seed'));
    }
    if (query.has('frames')) hook.arguments.push('--frames', query.get('frames'));
    if (query.has('stage')) hook.arguments.push('--stage', query.get('stage'));
    if (query.has('speed')) {
      var speed = wholeNumber(query.get('speed'));
      if (speed === null || speed < 1) {
        hook.problem = 'speed=' + query.get('speed') + ' is not a whole number of passes ' +
                       'from 1 up.';
      } else {
        hook.passesPerFrame = Math.min(speed, MostPassesPerFrame);
      }
    }
    if (query.has('archive-timeout')) {
      var wait = wholeNumber(query.get('archive-timeout'));
      if (wait === null || wait < ArchiveTimeoutRange[0] || wait > ArchiveTimeoutRange[1]) {
        hook.problem = 'archive-timeout=' + query.get('archive-timeout') + ' is not a number of ' +
                       'milliseconds from ' + ArchiveTimeoutRange[0] + ' to ' +
                       ArchiveTimeoutRange[1] + '.';
      } else {
        hook.archiveTimeoutMs = wait;
      }
    }
    return hook;
  }

  return {read: read, MostPassesPerFrame: MostPassesPerFrame};
})();
