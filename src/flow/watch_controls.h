// How a viewer steers a watched run: the keys, what each does to the view, and the line that says
// where the run is (the window's caption, and standard output at each change).
//
//   Space or P        pause, play (at the end: play from the start)
//   Right, Left       10 s on, 10 s back
//   Home, End         the start, the end
//   Up or +, Down or -  faster, slower (1x, 2x, 4x, 8x); 1, 2, 4, 8 choose one
//   Escape or Q       stop watching
#pragma once

#include <cstdint>
#include <string>

#include "core/frame_loop.h"

enum class WatchCommand {
    None,
    PauseOrPlay,
    Forward,
    Back,
    ToStart,
    ToEnd,
    Faster,
    Slower,
    Speed1,
    Speed2,
    Speed4,
    Speed8,
    Stop,
};

// The command a key (scancode, platform/input_map.h) gives; None for any other key.
WatchCommand WatchCommandForKey(int scancode);

// Right and Left move this many passes: 10 s of the game's own time.
constexpr int64_t WatchStepPasses = 10000 / FrameMilliseconds;
constexpr int WatchSlowest = 1;
constexpr int WatchFastest = 8;

struct WatchView {
    bool paused = false;
    int speed = WatchSlowest;  // passes per display frame: 1, 2, 4 or 8
    int64_t pass = 0;          // the pass shown
    int64_t endPass = 0;       // the run's last
};

// No seek: the command changed the pace, or nothing.
constexpr int64_t NoSeek = -1;

// What `command` does to the view; the pass to seek to, or NoSeek. Stop and None change nothing.
int64_t ApplyWatchCommand(WatchCommand command, WatchView* view);

// "1:05 / 15:29, 2x" with ", paused" or ", at its end": the run's time as the game counts it.
std::string WatchPosition(const WatchView& view);
