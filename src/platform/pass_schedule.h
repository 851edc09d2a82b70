// Internal to the web back end: which display frames run a pass. The browser calls the page back
// once per display frame, at 60, 75, 90, 120 or 144 Hz; the game's rules count passes and a pass
// lasts 16 ms, so the passes follow a due time that moves on by 16 ms per pass, whatever the
// display. Pure arithmetic, so it can be tested as a table.
#pragma once

namespace plat::detail {

// The game's shortest pass, in milliseconds.
constexpr double PassMilliseconds = 16.0;
// Display-frame timestamps jitter by a fraction of a millisecond; a frame stamped just before the
// due time still runs its pass rather than leaving a gap of two frames.
constexpr double PassJitterAllowanceMs = 1.0;
// A frame this late (a hidden tab, a long stall) starts the schedule again from now: no burst of
// passes to catch up.
constexpr double PassStallMs = 250.0;

struct PassSchedule {
    bool started = false;
    double nextDue = 0;  // the display clock's reading when the next pass is due
};

// How many passes to run in the display frame stamped `now` (milliseconds): 0 or 1, and 2 only
// when a second pass is overdue too (a dropped display frame, a short stall). Lateness is never
// carried past the frame at hand: a 60 Hz display, whose frames come 0.7 ms after each due time,
// keeps one pass per frame instead of piling up lateness until a frame runs two.
inline int PassesDue(PassSchedule* schedule, double now) {
    if (!schedule->started || now - schedule->nextDue > PassStallMs) {
        schedule->started = true;
        schedule->nextDue = now;
    }
    const double late = now - schedule->nextDue;
    if (late < -PassJitterAllowanceMs) return 0;
    const int passes = late + PassJitterAllowanceMs >= 2 * PassMilliseconds ? 2 : 1;
    schedule->nextDue += passes * PassMilliseconds;
    if (schedule->nextDue < now) schedule->nextDue = now;
    return passes;
}

}  // namespace plat::detail
