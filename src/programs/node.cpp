// The node program: headless only, for tests and tools; it keeps no runs.
#include "programs/target.h"

bool TargetKeepsRuns(bool) {
    return false;
}

void TargetRunStarts(const plat::Replay&, uint32_t, int32_t, bool, RunControl*) {}

void TargetRaceStarts(Race*) {}
