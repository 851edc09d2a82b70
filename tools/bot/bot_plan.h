// The bot's route planning on the stage grid: the cheapest walk, tile by tile, from where the
// player will stand to a wanted tile, counting pickaxes picked up on the way and spent on blocks;
// and the order in which to fetch the collectibles so that the pickaxes last. Hazards are never
// entered; enemies are not the planner's business (the look-ahead deals with them), except
// through the extra cost the bot puts on tiles where a step proved deadly.
#pragma once

#include <cstdint>
#include <vector>

struct PlanGrid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> tiles;  // width x height tile values, row by row
};

struct PlanRequest {
    int32_t start = 0;  // tile index of the start
    int32_t pickaxesHeld = 0;
    std::vector<int32_t> pickaxeTiles;  // tiles holding a pickaxe still to take
    std::vector<int32_t> targets;       // the tiles wanted; the cheapest to reach is chosen
    std::vector<int32_t> extraCost;     // per tile, added to the cost of entering it; may be empty
};

struct PlanResult {
    int32_t direction = -1;  // the first step: 0 down, 1 right, 2 up, 3 left; -1 when none
    int32_t distance =
        -1;               // steps to the target; 0 when standing on one, -1 when none is reachable
    int32_t target = -1;  // the tile reached
    int32_t pickaxesHeld = 0;   // in hand on arrival
    std::vector<int32_t> path;  // the tiles walked, start first
};

PlanResult PlanRoute(const PlanGrid& grid, const PlanRequest& request);

// An order of the targets, ending with `goal`, that can be walked one after another with the
// pickaxes to hand: nearest first where that still leaves every later target in reach. Empty when
// no order was found within the search's budget.
std::vector<int32_t> PlanTour(const PlanGrid& grid, const PlanRequest& request, int32_t goal);
