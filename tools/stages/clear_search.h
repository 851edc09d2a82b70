// Can the stage be cleared? The player must touch every collectible and then the goal, walking by
// its own rules, ignoring enemies and time, and breaking blocks only with pickaxes it has taken.
#pragma once

#include <vector>

#include "stage_contents.h"

namespace stages {

// Enough for a stage with a dozen blocks and a handful of pickaxes.
constexpr int DefaultStateLimit = 200000;

struct ClearSearch {
    bool cleared = false;
    bool gaveUp = false;  // the state limit was hit before an answer
    int states = 0;
    std::vector<TilePos> breakOrder;         // blocks broken on the way found, in order
    std::vector<bool> collectibleEverTaken;  // in any state the search met
    bool goalEverReached = false;
    std::vector<bool> takenInBest;  // the state that came closest to a clear
    bool goalInBest = false;
};

// Expects exactly one player start and at least one goal (CheckMarks).
ClearSearch SearchClear(const StageContents& stage, int stateLimit = DefaultStateLimit);

std::vector<Finding> CheckClearable(const StageContents& stage, int stateLimit = DefaultStateLimit);

}  // namespace stages
