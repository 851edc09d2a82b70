// A recorded run watched in the program's window, steered with the keys of watch_controls.h.
#pragma once

#include <string>

#include "flow/watched_run.h"

// Shows `run` (its session current, started, not yet played) in the window from its first pass
// until the viewer stops watching or closes the window. The caption says where the run is; each
// change the viewer makes, and the run's arrival at its end, is a line on standard output:
// "zq: watching pass 1250 of 58117 (0:20 / 15:29, 1x, paused)". `runName` names the run in the
// caption.
void WatchInWindow(WatchedRun* run, const std::string& runName);
