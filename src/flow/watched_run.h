// A recorded run watched in the window: played at the viewer's pace, seen pass by pass or played
// out of sight to go faster, and taken to any pass from the nearest of its snapshots. Whatever
// the viewer does, the pass shown is the picture a plain playback of the run shows at that pass.
//
// The session plays its replay and is driven from its first pass by these procedures alone (after
// ProgramStart, before ProgramEnd). Passes played out of sight draw nothing and are not heard;
// snapshots are taken as passes are played, by the viewer or ahead of the viewer.
#pragma once

#include <cstdint>

#include "flow/session.h"
#include "flow/snapshot_shelf.h"

// The first pass a seek can show: the first one loads the game, before any snapshot exists.
constexpr int64_t FirstShownPass = 2;

struct WatchedRun {
    Session* session = nullptr;
    // The replay's passes: the run is held at its last one, still running, so that the viewer can
    // go back. A run the game ends earlier (a quit in the replay) is held where it ended.
    int64_t endPass = 0;
    SnapshotShelf shelf;
};

// The passes played so far.
int64_t WatchedPass(const WatchedRun& run);

// Plays up to `count` passes towards the end, all heard and only the last one drawn and shown;
// false when the run is at its end (nothing was played).
bool PlayWatchedPasses(WatchedRun* run, int count);

// Shows pass `pass` (held within FirstShownPass and the end): the passes before it played out of
// sight and unheard from the nearest snapshot (or from where the run stands, when that is
// nearer), what sounded silenced, then the pass itself drawn, shown and heard.
void SeekWatchedRun(WatchedRun* run, int64_t pass);

// Plays ahead of the viewer, out of sight and unheard, taking the snapshots the run still lacks,
// for about `budgetMs` of the clock, then puts the run back where the viewer is. Once the whole
// run has its snapshots, a seek anywhere plays at most SnapshotSpacing passes.
void PlayAheadOfViewer(WatchedRun* run, int32_t budgetMs);
