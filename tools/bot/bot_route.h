// The bot's view of the running stage for the planner: the grid, the pickaxes, the collectibles
// and the goal as the game holds them, the order of fetching (worked out again whenever something
// is taken or broken), and the extra cost of tiles where a step proved deadly.
#pragma once

#include <cstdint>
#include <vector>

#include "bot_plan.h"

// Directions 0 down, 1 right, 2 up, 3 left, as the game numbers them.
constexpr int32_t StepColumn[4] = {0, 1, 0, -1};
constexpr int32_t StepRow[4] = {1, 0, -1, 0};

// The route from a tile of the running stage to the next stop of the tour.
PlanResult PlanFrom(int32_t column, int32_t row, int64_t pass);
// The tile one step from a tile-aligned position (pixels) gets dearer for a while.
void MarkDanger(int32_t ex, int32_t ey, int32_t direction);

// What the route keeps from one call to the next: the order of fetching and the stage it was worked
// out for, and the danger marks with the pass they last wore off. A look-ahead plays on with it,
// so the bot keeps a copy at its decision and puts it back when it returns there.
struct RouteMemory {
    int64_t tourSignature = -1;
    std::vector<int32_t> tourOrder;
    std::vector<int32_t> danger;  // per tile, the extra cost of entering it
    int32_t dangerStage = -1;
    int64_t dangerDecayed = 0;
};
RouteMemory SaveRouteMemory();
void RestoreRouteMemory(const RouteMemory& memory);
