// The page's side of a run (the page's program only): a live game is recorded and its replay
// handed to the page when it ends, so the player can send or save it; a watched replay keeps no
// save of its own and can be started again from the page at any pass (a seek).
#pragma once

#include <cstdint>

#include "base/replay.h"
#include "core/frame_loop.h"

// Before RunProgram. `replay` is the one given with --play (no steps for a live game), `stage`
// the start stage asked for; control must outlive the page.
void PageRunsBegin(const plat::Replay& replay, uint32_t seed, int32_t stage, RunControl* control);
