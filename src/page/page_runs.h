// The page's side of a run (the page's program only). Live games are kept as on the desktop
// (verify/kept_runs.h), each handed to the page as it is kept (Module.zqRunKept); a run that is
// not kept (one the test hook plays back) is recorded and handed to the page when it ends. Either
// way the player can send or save it. A watched replay keeps no save of its own and can be started
// again from the page at any pass (a seek).
#pragma once

#include <cstdint>

#include "base/replay.h"
#include "core/frame_loop.h"

// Before RunProgram. `replay` is the one given with --play (no steps for a live game), `stage`
// the start stage asked for, `runsKept` whether live games are kept; control must outlive the
// page.
void PageRunsBegin(const plat::Replay& replay, uint32_t seed, int32_t stage, bool runsKept,
                   RunControl* control);
