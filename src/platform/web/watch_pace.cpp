// What the page calls to pace a watched run (Module._zq_watch_*). Numbers of passes travel as
// doubles: JavaScript has no 64-bit integer argument here, and a run never nears 2^53 passes.
#include "platform/web/watch_pace.h"

#include <emscripten/emscripten.h>

#include "platform/backend.h"

namespace plat::web {

namespace {
WatchPace pace;
}  // namespace

WatchPace& CurrentWatchPace() {
    return pace;
}

void SkipToPass(int64_t pass) {
    pace.skipTo = pass;
}

}  // namespace plat::web

extern "C" {

// 0 pauses; 1, 2, 4 or 8 times the game's pace.
EMSCRIPTEN_KEEPALIVE void zq_watch_set_speed(int speed) {
    plat::web::CurrentWatchPace().speed = speed < 0 ? 0 : speed > 8 ? 8 : speed;
}

// Pauses once `pass` passes have run; a negative pass never pauses.
EMSCRIPTEN_KEEPALIVE void zq_watch_stop_at(double pass) {
    plat::web::CurrentWatchPace().stopAt = pass < 0 ? -1 : static_cast<int64_t>(pass);
}

// Passes run so far in this run.
EMSCRIPTEN_KEEPALIVE double zq_watch_pass() {
    return static_cast<double>(plat::web::CurrentWatchPace().passesRun);
}
}
