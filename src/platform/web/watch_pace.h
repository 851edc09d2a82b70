// The pace of a watched run in the page: how many passes each display frame runs (paused, or one
// to eight times the game's own pace), a pass to stop at, and a pass to skip ahead to. Skipped
// passes play the rules alone: nothing is drawn or sounded until the chosen pass, which is.
// Nothing above the platform knows about it: the page sets it (zq_watch_* in watch_pace.cpp),
// the web back end follows it.
#pragma once

#include <cstdint>

namespace plat::web {

struct WatchPace {
    int speed = 1;          // passes per pass due; 0 while paused
    int64_t stopAt = -1;    // pauses once this many passes have run (-1: never)
    int64_t skipTo = -1;    // the next display frame runs the passes up to this one (-1: none)
    int64_t passesRun = 0;  // the passes of this run so far (the back end counts its pumps)
};

WatchPace& CurrentWatchPace();

// The next display frame plays the rules alone up to the pass before `pass`, then shows `pass`.
void SkipToPass(int64_t pass);

}  // namespace plat::web
