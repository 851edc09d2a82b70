// The page's side of a run (the page's program only). Live games are kept as on the desktop
// (verify/kept_runs.h), in the page's folder in memory, and each is handed to the page as it is
// kept (Module.zqRunKept); a run that is not kept (one the test hook plays back) is recorded and
// handed to the page when it ends. Either way the player can send or save it. A watched replay
// keeps no save of its own and can be started again from the page at any pass (a seek).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <string>

#include "flow/session.h"
#include "host/save_data.h"
#include "platform/platform.h"
#include "platform/web/watch_pace.h"
#include "programs/target.h"
#include "state/game_state.h"
#include "verify/kept_runs.h"

extern "C" {
// web_page.js: non-zero when the page plays the replay to be watched (Module.zqWatch).
int zqPageWatching();
// web_page.js: the replay of the run that has just ended, as the game recorded it (a run played
// back, which is not kept).
void zqPageRunRecorded(const char* text);
// web_page.js: a live game kept in the page's folder (Module.zqRunKept).
void zqPageRunKept(const char* path, const char* text);
}

namespace {

struct WatchedRun {
    bool active = false;
    plat::Replay replay;
    int32_t stage = 0;
    int64_t passes = 0;
    RunControl* control = nullptr;
    std::unique_ptr<Session> session;  // the watched run started again by a seek
};
WatchedRun watched;

void (*programAfterRun)(int) = nullptr;

void ReportRecordedRun(int result) {
    if (programAfterRun) programAfterRun(result);
    // A program that could not start played nothing.
    if (result == -1) return;
    zqPageRunRecorded(plat::FormatReplay(plat::RecordedReplay()).c_str());
}

// The watched run from its first pass, as in a fresh program: no save is read or written (the
// player's own stays untouched, and the run is seen as it was played), chance from its seed.
void PrepareWatchedRun() {
    SessionStart start;
    start.seed = watched.replay.seed;
    start.stage = watched.stage;
    start.backend = plat::CurrentBackend();
    start.replay = &watched.replay;
    watched.session = NewSession(start);
    UseSession(watched.session.get());
}

void AnnounceKeptRun(const std::string& path, const std::string& text) {
    zqPageRunKept(path.c_str(), text.c_str());
}

}  // namespace

// The page's folder is in memory, so it can always hold the runs; the page hands them on.
bool TargetKeepsRuns(bool) {
    return true;
}

void TargetRunStarts(const plat::Replay& replay, uint32_t seed, int32_t stage, bool runsKept,
                     RunControl* control) {
    verify::SetRunKeptListener(AnnounceKeptRun);
    if (zqPageWatching() == 0) {
        if (runsKept) return;
        plat::StartRecording(seed);
        programAfterRun = control->afterRun;
        control->afterRun = ReportRecordedRun;
        return;
    }
    watched.active = true;
    watched.replay = replay;
    watched.stage = stage;
    for (const plat::ReplayStep& step : replay.steps) watched.passes += step.count;
    watched.control = control;
    // A watched run ends with its replay: the player's own input never moves it on.
    if (control->maxPasses < 0 || control->maxPasses > watched.passes) {
        control->maxPasses = watched.passes;
    }
    SaveDataKeepInMemory();
}

extern "C" {

// The passes of the watched replay; 0 when nothing is watched.
EMSCRIPTEN_KEEPALIVE double zq_watch_total() {
    return watched.active ? static_cast<double>(watched.passes) : 0.0;
}

// Starts the watched run again and shows it at `pass`: the passes before it play the rules alone
// in the next display frame. 0 when nothing is watched or the game could not start again.
EMSCRIPTEN_KEEPALIVE int zq_watch_seek(double pass) {
    if (!watched.active) return 0;
    // A run still in progress ends first; one that has ended has been torn down already.
    if (Loop().sceneTask != nullptr) ProgramEnd();
    PrepareWatchedRun();
    if (RunProgram(*watched.control) == -1) return 0;
    const int64_t target = std::clamp(static_cast<int64_t>(pass), int64_t{0}, watched.passes);
    plat::web::SkipToPass(target);
    return 1;
}
}
