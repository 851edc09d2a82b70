// The desktop game: its runs live beside data.dat, so a game with no place to save keeps none.
#include "programs/target.h"

bool TargetKeepsRuns(bool savePlace) {
    return savePlace;
}

void TargetRunStarts(const plat::Replay&, uint32_t, int32_t, bool, RunControl*) {}

void TargetRaceStarts(Race*) {}
