// The pace of a watched run in the page: how many passes each display frame runs (paused, or one
// to eight times the game's own pace), a pass to stop at, the pass the run is held at as its end,
// and a pass to skip ahead to. Skipped passes play the rules alone: nothing is drawn or sounded
// until the chosen pass, which is. Nothing above the platform knows about it: the page sets it
// (zq_watch_* in watch_pace.cpp, programs/page.cpp), the web back end follows it.
#pragma once

#include <cstdint>

namespace plat::web {

struct WatchPace {
    int speed = 1;          // passes per pass due; 0 while paused
    int64_t stopAt = -1;    // pauses once this many passes have run (-1: never)
    int64_t skipTo = -1;    // the next display frame runs the passes up to this one (-1: none)
    int64_t passesRun = 0;  // the passes of this run so far (the back end counts its pumps)
    // The run is held here as ended, still running, so it can be sought in (-1: it ends by
    // itself); the page hears of the end once each time the run arrives there.
    int64_t endAt = -1;
    bool endReported = false;
    // Called after the passes of each display frame while the run goes on: the page's work
    // between passes (snapshots taken ahead of the viewer).
    void (*betweenPasses)() = nullptr;
};

WatchPace& CurrentWatchPace();

// The next display frame plays the rules alone up to the pass before `pass`, then shows `pass`.
void SkipToPass(int64_t pass);

// What passes played out of sight do to the sounds. A seek takes the viewer elsewhere, so what
// sounded stops; passes played ahead of the viewer, who comes back to where they were, leave
// the sounds alone.
enum class UnseenSound { Silenced, Untouched };

// Plays the run the display frames drive, the rules alone, until `pass` passes have run (none
// when it is there already). false when no run is driven or it ended on the way (torn down).
bool PlayUnseenTo(int64_t pass, UnseenSound sound);
// Plays one pass of that run, drawn and shown. false as for PlayUnseenTo.
bool PlayShownPass();

}  // namespace plat::web
