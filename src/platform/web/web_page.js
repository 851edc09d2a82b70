// What the page tells the program and hears from it, through Module:
//   zqVirtualClock: true    the test hook: the virtual 16 ms clock of the headless runs
//   zqPassesPerFrame: n     passes per display frame under the virtual clock
//   zqLoopStarted           set once the browser drives the passes
//   zqRunEnded()            called once the run has ended and its teardown has run
//   zqPadSampled(pad)       the pad bits of every input sample the game takes
//   zqWatch: true           the replay given is watched: no save of its own, no recording
//   zqRunRecorded(text)     the replay of a run played back (not kept) that has just ended
//   zqRunKept(path, text)   a live game kept in the page's folder (programs/page.cpp)
mergeInto(LibraryManager.library, {
  zqPageVirtualClock: function() { return Module['zqVirtualClock'] ? 1 : 0; },
  zqPagePassesPerFrame: function() { return Module['zqPassesPerFrame'] | 0; },
  zqPageInputSampled: function(pad) {
    if (Module['zqPadSampled']) Module['zqPadSampled'](pad);
  },
  zqPageWatching: function() { return Module['zqWatch'] ? 1 : 0; },
  zqPageRunRecorded: function(text) {
    if (Module['zqRunRecorded']) Module['zqRunRecorded'](UTF8ToString(text));
  },
  zqPageRunKept: function(path, text) {
    if (Module['zqRunKept']) Module['zqRunKept'](UTF8ToString(path), UTF8ToString(text));
  },
  zqPageLoopStarted: function() { Module['zqLoopStarted'] = true; },
  zqPageRunEnded: function() {
    if (Module['zqRunEnded']) Module['zqRunEnded']();
  },
});
