// Can the player get past the enemies that walk to and fro? An enemy of kinds 3 to 6 is always
// somewhere on its line, so a way that has to walk the line from one end to the other, with
// nowhere to step aside, meets it head-on whatever the timing. Stepping into a line from the side,
// along part of it and out by another opening works by waiting for the enemy to go by, and so does
// crossing it. All such enemies are judged together: two ways up, each the whole line of a
// different enemy, leave no way at all, though each enemy taken alone leaves the other open.
#pragma once

#include <vector>

#include "stage_contents.h"

namespace stages {

// The tiles a bouncing enemy walks, in order along its axis (left to right for kinds 3 and 5,
// top to bottom for 4 and 6), and where its spawn tile is among them. The line ends before the
// tiles that turn it (walls and blocks) and at the map's edge, which the enclosure check
// reports; an enemy with no room along its axis has a line of one tile.
struct BounceLine {
    std::vector<TilePos> tiles;
    int spawn = 0;
};

BounceLine BounceLineOf(const TileGrid& grid, const EnemySpawn& enemy);

// Every collectible and the goal that the player reaches with no enemies about but not past the
// bouncing enemies, once for each enemy that stops the player where the part of the map holding
// it begins. Expects exactly one player start and at least one goal.
std::vector<Finding> CheckBounceLines(const StageContents& stage);

}  // namespace stages
