#include "flow/watch_window.h"

#include <cinttypes>
#include <cstdio>

#include "core/frame_loop.h"
#include "flow/watch_controls.h"
#include "platform/pass_view.h"
#include "platform/platform.h"

namespace {

// The time each display frame gives to playing ahead of the viewer, taking snapshots, until the
// whole run has them: a quarter of a frame.
constexpr int32_t AheadMsPerFrame = 4;

struct Viewer {
    WatchView view;
    std::string caption;   // the window's, as last set
    std::string reported;  // the last line printed
};

void Refresh(const WatchedRun& run, Viewer* viewer) {
    viewer->view.pass = WatchedPass(run);
    viewer->view.endPass = run.endPass;
    if (viewer->view.pass >= viewer->view.endPass) viewer->view.paused = true;
}

void ShowWhere(const std::string& runName, Viewer* viewer, bool report) {
    const std::string position = WatchPosition(viewer->view);
    const std::string caption = std::string(WindowCaption) + " " + runName + "  " + position;
    if (caption != viewer->caption) {
        plat::RetitleWindow(caption);
        viewer->caption = caption;
    }
    char pass[64];
    std::snprintf(pass, sizeof pass, "zq: watching pass %" PRId64 " of %" PRId64 " (",
                  viewer->view.pass, viewer->view.endPass);
    const std::string line = pass + position + ")";
    if (report && line != viewer->reported) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        viewer->reported = line;
    }
}

// The keys pressed since the last frame, in order; false when the viewer stops watching.
bool TakeViewerKeys(WatchedRun* run, Viewer* viewer, bool* changed) {
    for (const int key : plat::TakeKeysPressed()) {
        const WatchCommand command = WatchCommandForKey(key);
        if (command == WatchCommand::Stop) return false;
        if (command == WatchCommand::None) continue;
        Refresh(*run, viewer);
        const int64_t seekTo = ApplyWatchCommand(command, &viewer->view);
        if (seekTo != NoSeek) SeekWatchedRun(run, seekTo);
        *changed = true;
    }
    return true;
}

}  // namespace

void WatchInWindow(WatchedRun* run, const std::string& runName) {
    Viewer viewer;
    plat::SetPassView(plat::PassView::Unpaced);
    PlayWatchedPasses(run, 1);
    for (;;) {
        const int32_t frameStart = plat::MillisecondClock();
        if (plat::PumpWindowMessages() < 0) break;
        bool changed = false;
        if (!TakeViewerKeys(run, &viewer, &changed)) break;
        // A paused run's picture is shown again: the window may have been covered or resized.
        if (viewer.view.paused || !PlayWatchedPasses(run, viewer.view.speed)) plat::PresentFrame();
        PlayAheadOfViewer(run, AheadMsPerFrame);
        const bool wasAtEnd = viewer.view.pass >= viewer.view.endPass;
        Refresh(*run, &viewer);
        const bool arrived = !wasAtEnd && viewer.view.pass >= viewer.view.endPass;
        ShowWhere(runName, &viewer, changed || arrived);
        plat::HoldDisplayFrame(frameStart, FrameMilliseconds);
    }
    plat::SetPassView(plat::PassView::Paced);
}
