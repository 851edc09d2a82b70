// How long a sensible walk through a stage takes, in half-tile steps (10 frames each at the
// player's speed): the time a careful player needs, to compare with the stage's 300 units.
#pragma once

#include <vector>

#include "stage_contents.h"

namespace stages {

// A greedy route: in each stretch between two block breaks, take the nearest collectible (and
// the pickaxes still needed) until none is in reach, walk to the next block of breakOrder and
// break it; finally walk to the goal. Not the shortest route, so a little pessimistic.
// Returns -1 when the route cannot be walked (breakOrder does not clear the stage).
int EstimateRoute(const StageContents& stage, const std::vector<TilePos>& breakOrder);

}  // namespace stages
