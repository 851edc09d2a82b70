// What differs between the programs built from main.cpp: the desktop game, the node program and
// the page. Each program links one file of this folder (desktop.cpp, node.cpp, page.cpp), chosen
// by CMake, so main.cpp holds no test of the target it is built for.
#pragma once

#include <cstdint>

#include "base/replay.h"
#include "core/frame_loop.h"

struct Race;

// Whether this program keeps the live games it plays (verify/kept_runs.h). `savePlace` says
// whether the run has a place for data.dat, beside which the desktop keeps its runs.
bool TargetKeepsRuns(bool savePlace);

// Just before RunProgram. `replay` is the one given with --play (no steps for a live game),
// `stage` the start stage asked for, `runsKept` whether live games are kept; control outlives
// the program's main.
void TargetRunStarts(const plat::Replay& replay, uint32_t seed, int32_t stage, bool runsKept,
                     RunControl* control);

// Once a race has started (--race), before RunProgram; the race outlives the program's main. The
// page keeps it so that its controls show and hide the ghost and set its opacity while it plays.
void TargetRaceStarts(Race* race);
