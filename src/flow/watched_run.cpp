#include "flow/watched_run.h"

#include <algorithm>

#include "core/frame_loop.h"
#include "platform/pass_view.h"
#include "platform/platform.h"

namespace {

// One pass and the snapshot it may be due; false (nothing played) at the end. A run the game
// ends by itself (ProgramPass refuses the pass) is held there from now on.
bool PlayOnePass(WatchedRun* run) {
    if (WatchedPass(*run) >= run->endPass) return false;
    if (!ProgramPass()) {
        run->endPass = WatchedPass(*run);
        return false;
    }
    ShelveIfDue(&run->shelf, *run->session);
    return true;
}

// Out of sight and unheard up to `pass`.
void PlayUnseenTo(WatchedRun* run, int64_t pass) {
    plat::SetPassView(plat::PassView::Unseen);
    plat::SetSoundsHeard(false);
    while (WatchedPass(*run) < pass && PlayOnePass(run)) {
    }
    plat::SetSoundsHeard(true);
    plat::SetPassView(plat::PassView::Unpaced);
}

// Back to a snapshot of the run's own.
void PutBack(WatchedRun* run, const SessionSnapshot& snapshot) {
    // A snapshot of this session, taken while it runs, always goes back.
    (void)RestoreSnapshot(*run->session, snapshot);
}

}  // namespace

int64_t WatchedPass(const WatchedRun& run) {
    return run.session->core.loop.passesRun;
}

bool PlayWatchedPasses(WatchedRun* run, int count) {
    if (count <= 0 || WatchedPass(*run) >= run->endPass) return false;
    plat::SetPassView(plat::PassView::Unseen);
    for (int i = 1; i < count && WatchedPass(*run) + 1 < run->endPass; ++i) PlayOnePass(run);
    plat::SetPassView(plat::PassView::Unpaced);
    return PlayOnePass(run);
}

void SeekWatchedRun(WatchedRun* run, int64_t pass) {
    const int64_t target = std::clamp(pass, FirstShownPass, std::max(run->endPass, FirstShownPass));
    const SessionSnapshot* nearest = SnapshotAtOrBefore(run->shelf, target - 1);
    const int64_t now = WatchedPass(*run);
    const bool playOnFromNow =
        now < target && (nearest == nullptr || now >= nearest->loop.passesRun);
    if (!playOnFromNow && nearest != nullptr) PutBack(run, *nearest);
    plat::SilenceSounds();
    PlayUnseenTo(run, target - 1);
    PlayOnePass(run);
}

void PlayAheadOfViewer(WatchedRun* run, int32_t budgetMs) {
    if (ShelfReaches(run->shelf, run->endPass) || run->shelf.snapshots.empty()) return;
    const int32_t started = plat::MillisecondClock();
    base::Result<SessionSnapshot> viewer = TakeSnapshot(*run->session);
    if (!viewer) return;
    PutBack(run, run->shelf.snapshots.back());
    plat::SetPassView(plat::PassView::Unseen);
    plat::SetSoundsHeard(false);
    while (!ShelfReaches(run->shelf, run->endPass) &&
           plat::ClockElapsed(plat::MillisecondClock(), started) < budgetMs) {
        if (!PlayOnePass(run)) break;
    }
    plat::SetSoundsHeard(true);
    plat::SetPassView(plat::PassView::Unpaced);
    PutBack(run, *viewer);
}
