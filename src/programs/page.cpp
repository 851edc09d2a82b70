// The page's side of a run (the page's program only). Live games are kept as on the desktop
// (verify/kept_runs.h), in the page's folder in memory, and each is handed to the page as it is
// kept (Module.zqRunKept); a run that is not kept (one the test hook plays back) is recorded and
// handed to the page when it ends. Either way the player can send or save it. A watched replay
// keeps no save of its own, plays in a session of the page's own and is shown at any pass from
// the nearest of its snapshots (a seek), which the page takes as the run is played and ahead of
// the viewer between display frames. A raced run's ghost is shown, hidden and made fainter from
// the page's controls while it plays (the zq_race_* functions).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "flow/race.h"
#include "flow/session.h"
#include "flow/session_snapshot.h"
#include "flow/snapshot_shelf.h"
#include "host/ghost_look.h"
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

// The time each display frame gives to playing ahead of the viewer, taking snapshots, until the
// whole run has them: a small share of a 16 ms frame.
constexpr double AheadMsPerFrame = 4.0;

struct WatchedRun {
    bool active = false;
    plat::Replay replay;
    int32_t stage = 0;
    int64_t passes = 0;
    RunControl* control = nullptr;
    void (*programAfterPass)() = nullptr;
    std::unique_ptr<Session> session;  // the page's own: snapshots go back only into it
    SnapshotShelf shelf;               // only for `session`
};
WatchedRun watched;

void (*programAfterRun)(int) = nullptr;

// The race the program plays, if any (it outlives the program's main); the page's controls reach
// its ghost's look through it.
Race* raced = nullptr;
// What a zq_race_* function answers when there is no race.
constexpr int NoRace = -1;

void ReportRecordedRun(int result) {
    if (programAfterRun) programAfterRun(result);
    // A program that could not start played nothing.
    if (result == -1) return;
    zqPageRunRecorded(plat::FormatReplay(plat::RecordedReplay()).c_str());
}

bool SnapshotsComplete() {
    return ShelfReaches(watched.shelf, watched.passes);
}

bool WatchedRunGoesOn() {
    return watched.session != nullptr && watched.session->core.loop.sceneTask != nullptr;
}

// After every pass, whoever plays it (the viewer, a seek, the page playing ahead): the next
// snapshot is taken when the run reaches its pass.
void AfterWatchedPass() {
    if (watched.programAfterPass) watched.programAfterPass();
    if (!SnapshotsComplete()) ShelveIfDue(&watched.shelf, *watched.session);
}

// Puts the watched run back to a snapshot; the pace counts its passes from there.
bool RestoreWatched(const SessionSnapshot& snapshot) {
    if (!RestoreSnapshot(*watched.session, snapshot)) return false;
    plat::web::CurrentWatchPace().passesRun = Loop().passesRun;
    return true;
}

// Between display frames, until the whole run has its snapshots: the run is played on from the
// furthest snapshot, rules alone and unheard, for a few milliseconds, and put back where the
// viewer is. A seek anywhere then plays at most SnapshotSpacing passes.
void PlayAheadOfViewer() {
    if (SnapshotsComplete() || watched.shelf.snapshots.empty() || !WatchedRunGoesOn()) return;
    const double started = emscripten_get_now();
    base::Result<SessionSnapshot> viewer = TakeSnapshot(*watched.session);
    if (!viewer || !RestoreWatched(watched.shelf.snapshots.back())) return;
    while (!SnapshotsComplete() && emscripten_get_now() - started < AheadMsPerFrame) {
        const int64_t next = std::min(ShelfPass(watched.shelf.snapshots.size()), watched.passes);
        if (!plat::web::PlayUnseenTo(next, plat::web::UnseenSound::Untouched)) return;
    }
    RestoreWatched(*viewer);
}

// The watched run from its first pass, as in a fresh program: no save is read or written (the
// player's own stays untouched, and the run is seen as it was played), chance from its seed, and
// the save the run started from when it names one.
void PrepareWatchedRun() {
    SessionStart start;
    start.seed = watched.replay.seed;
    start.stage = watched.stage;
    start.backend = plat::CurrentBackend();
    start.save = SaveKeeping::Memory;
    if (watched.replay.hasStartingSave) {
        start.startingSave =
            StartingSave{watched.replay.startFurthestStage, watched.replay.startHiscore};
    }
    start.replay = &watched.replay;
    watched.shelf.snapshots.clear();
    watched.session = NewSession(start);
    UseSession(watched.session.get());
}

// A seek from the nearest snapshot at or before the pass before `target` (or from where the run
// stands, when that is nearer): the passes up to it with the rules alone, then `target` shown.
bool SeekFromSnapshot(int64_t target) {
    const SessionSnapshot* nearest = SnapshotAtOrBefore(watched.shelf, target - 1);
    const int64_t now = Loop().passesRun;
    if (nearest == nullptr) return false;
    if (!(now < target && now >= nearest->loop.passesRun) && !RestoreWatched(*nearest)) {
        return false;
    }
    return plat::web::PlayUnseenTo(target - 1, plat::web::UnseenSound::Silenced) &&
           plat::web::PlayShownPass();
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
    watched.passes = plat::ReplayPasses(replay);
    watched.control = control;
    // The run plays in the page's own session, which it can seek in; the program's stays unused.
    PrepareWatchedRun();
    // A watched run ends with its replay, the player's own input never moves it on; it is held
    // at its last pass rather than ended, so that a seek back finds its snapshots.
    plat::web::WatchPace& pace = plat::web::CurrentWatchPace();
    pace.endAt = control->maxPasses >= 0 && control->maxPasses < watched.passes ? control->maxPasses
                                                                                : watched.passes;
    control->maxPasses = -1;
    pace.betweenPasses = PlayAheadOfViewer;
    watched.programAfterPass = control->afterPass;
    control->afterPass = AfterWatchedPass;
}

void TargetRaceStarts(Race* race) {
    raced = race;
}

extern "C" {

// The passes of the watched replay; 0 when nothing is watched.
EMSCRIPTEN_KEEPALIVE double zq_watch_total() {
    return watched.active ? static_cast<double>(watched.passes) : 0.0;
}

// Shows the watched run at `pass`: from the nearest snapshot before it, the passes up to it
// with the rules alone, then `pass` drawn, all before this returns. A seek to the very start (or
// one after the run was ended) starts it again, and the next display frame shows the pass. 0 when
// nothing is watched or the game could not start again.
EMSCRIPTEN_KEEPALIVE int zq_watch_seek(double pass) {
    if (!watched.active) return 0;
    const int64_t target = std::clamp(static_cast<int64_t>(pass), int64_t{0}, watched.passes);
    if (target >= 2 && WatchedRunGoesOn() && !watched.shelf.snapshots.empty()) {
        return SeekFromSnapshot(target) ? 1 : 0;
    }
    // A run still in progress ends first; one that has ended has been torn down already.
    if (WatchedRunGoesOn()) ProgramEnd();
    PrepareWatchedRun();
    if (RunProgram(*watched.control) == -1) return 0;
    plat::web::SkipToPass(target);
    return 1;
}

// How many snapshots the watched run has, and their bytes (what the page's bench reports).
EMSCRIPTEN_KEEPALIVE double zq_watch_snapshot_count() {
    return static_cast<double>(watched.shelf.snapshots.size());
}

EMSCRIPTEN_KEEPALIVE double zq_watch_snapshot_bytes() {
    return static_cast<double>(ShelfBytes(watched.shelf));
}

// The ghost's look while racing, for the page's G key, button and opacity control; each answers
// NoRace when the program races nothing. The page stores what they answer for the next race.
EMSCRIPTEN_KEEPALIVE int zq_race_ghost_shown() {
    return raced ? (raced->look.shown ? 1 : 0) : NoRace;
}

// Shows a hidden ghost or hides a shown one; answers whether it is shown now.
EMSCRIPTEN_KEEPALIVE int zq_race_toggle_ghost() {
    if (raced == nullptr) return NoRace;
    ToggleGhost(raced);
    return zq_race_ghost_shown();
}

EMSCRIPTEN_KEEPALIVE int zq_race_ghost_opacity() {
    return raced ? raced->look.opacityPercent : NoRace;
}

// Sets the ghost's opacity in percent, held to the range --ghost-opacity takes; answers the
// percentage set.
EMSCRIPTEN_KEEPALIVE int zq_race_set_ghost_opacity(int percent) {
    if (raced == nullptr) return NoRace;
    raced->look.opacityPercent = std::clamp(percent, GhostOpacityMin, GhostOpacityMax);
    return raced->look.opacityPercent;
}

// The range of the opacity control, which is the range --ghost-opacity takes.
EMSCRIPTEN_KEEPALIVE int zq_race_ghost_opacity_min() {
    return GhostOpacityMin;
}

EMSCRIPTEN_KEEPALIVE int zq_race_ghost_opacity_max() {
    return GhostOpacityMax;
}
}
