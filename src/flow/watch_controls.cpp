/*
 * Maps keys to watch commands, applies a command to a WatchView and words the view's position. A
 * caller turns each key into a command, applies it, and seeks the run when the result is not
 * NoSeek. Pace and pause changes are made on the view in place, while moves only return the pass
 * to seek to.
 */
#include "flow/watch_controls.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/input_map.h"

WatchCommand WatchCommandForKey(int scancode) {
    switch (scancode) {
        case plat::ScancodeSpace:
        case plat::ScancodeP:
            return WatchCommand::PauseOrPlay;
        case plat::ScancodeRight:
            return WatchCommand::Forward;
        case plat::ScancodeLeft:
            return WatchCommand::Back;
        case plat::ScancodeHome:
            return WatchCommand::ToStart;
        case plat::ScancodeEnd:
            return WatchCommand::ToEnd;
        case plat::ScancodeUp:
        case plat::ScancodeEquals:
        case plat::ScancodeKeypadPlus:
            return WatchCommand::Faster;
        case plat::ScancodeDown:
        case plat::ScancodeMinus:
        case plat::ScancodeKeypadMinus:
            return WatchCommand::Slower;
        case plat::Scancode1:
            return WatchCommand::Speed1;
        case plat::Scancode2:
            return WatchCommand::Speed2;
        case plat::Scancode4:
            return WatchCommand::Speed4;
        case plat::Scancode8:
            return WatchCommand::Speed8;
        case plat::ScancodeEscape:
        case plat::ScancodeQ:
            return WatchCommand::Stop;
        default:
            return WatchCommand::None;
    }
}

int64_t ApplyWatchCommand(WatchCommand command, WatchView* view) {
    switch (command) {
        case WatchCommand::PauseOrPlay:
            // When paused at or past the end, play restarts from pass 0 rather than unpausing a
            // run with nothing left to show.
            if (view->paused && view->pass >= view->endPass) {
                view->paused = false;
                return 0;  // played again from the start
            }
            view->paused = !view->paused;
            return NoSeek;
        case WatchCommand::Forward:
            // Both moves stay between 0 and endPass: a step past the end lands on endPass, and one
            // before the start lands on 0.
            return std::min(view->pass + WatchStepPasses, view->endPass);
        case WatchCommand::Back:
            return std::max<int64_t>(view->pass - WatchStepPasses, 0);
        case WatchCommand::ToStart:
            return 0;
        case WatchCommand::ToEnd:
            return view->endPass;
        case WatchCommand::Faster:
            // Doubling walks 1, 2, 4, 8 and stops at 8; halving walks back and stops at 1, since 1
            // / 2 is 0.
            view->speed = std::min(view->speed * 2, WatchFastest);
            return NoSeek;
        case WatchCommand::Slower:
            view->speed = std::max(view->speed / 2, WatchSlowest);
            return NoSeek;
        case WatchCommand::Speed1:
            view->speed = 1;
            return NoSeek;
        case WatchCommand::Speed2:
            view->speed = 2;
            return NoSeek;
        case WatchCommand::Speed4:
            view->speed = 4;
            return NoSeek;
        case WatchCommand::Speed8:
            view->speed = 8;
            return NoSeek;
        case WatchCommand::None:
        case WatchCommand::Stop:
            return NoSeek;
    }
    // Reached only by a value outside the enumerators; it seeks nothing.
    return NoSeek;
}

namespace {

std::string GameTime(int64_t passes) {
    // Seconds are truncated and minutes are not wrapped into hours: 65 seconds is "1:05", and 3905
    // seconds is "65:05".
    const int64_t seconds = passes * FrameMilliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d", seconds / 60,
                  static_cast<int>(seconds % 60));
    return text;
}

}  // namespace

std::string WatchPosition(const WatchView& view) {
    std::string line = GameTime(view.pass) + " / " + GameTime(view.endPass) + ", " +
                       std::to_string(view.speed) + "x";
    // The end is tested first, so a run at its end shows ", at its end" and never ", paused", even
    // though Refresh holds it paused there.
    if (view.pass >= view.endPass) return line + ", at its end";
    return view.paused ? line + ", paused" : line;
}
