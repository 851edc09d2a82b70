/*
 * Replays a greedy walk through one stage to count its half-tile steps. Walker keeps its own copy
 * of the loaded grid, the player's rest position in half-step units, the running step count and
 * which collectibles and pickaxes it has touched. EstimateRoute runs phases: it takes items with
 * TakeNearest until none is in reach, then walks to the spot BreakPositionFor picks for the next
 * block of breakOrder and turns that block to floor, spending a pickaxe. Every move goes through
 * WalkTo, which replays the shortest path of a fresh ExploreWalk and calls TouchAt at each
 * position, so items passed on the way count too.
 */
#include "route_estimate.h"

#include <algorithm>

#include "world/tile_rules.h"

namespace stages {

namespace {

// Holds stage by reference, so it must not outlive it; grid is a copy, so breaking blocks leaves
// stage.loaded as read.
struct Walker {
    const StageContents& stage;
    TileGrid grid;
    int hx = 0, hy = 0;
    int steps = 0;
    int pickaxesHeld = 0;
    std::vector<bool> collectibleTaken, pickaxeTaken;

    explicit Walker(const StageContents& s)
        : stage(s),
          grid(s.loaded),
          collectibleTaken(s.collectibles.size(), false),
          pickaxeTaken(s.pickaxes.size(), false) {
        // A tile is two half-steps, so the start tile doubles: column 3 gives hx 6, that is x = 6
        // * HalfStep = 3 * TileTenths.
        hx = 2 * s.players[0].column;
        hy = 2 * s.players[0].row;
    }

    // px and py are half-step units. Pickaxes are tested only while untaken, so each adds to
    // pickaxesHeld once.
    void TouchAt(int px, int py) {
        Box player = PlayerBoxAt(px * HalfStep, py * HalfStep);
        for (size_t i = 0; i < stage.collectibles.size(); ++i) {
            TilePos c = stage.collectibles[i];
            if (BoxesTouch(player, ItemBoxAt(c.column * TileTenths, c.row * TileTenths))) {
                collectibleTaken[i] = true;
            }
        }
        for (size_t i = 0; i < stage.pickaxes.size(); ++i) {
            TilePos p = stage.pickaxes[i];
            if (!pickaxeTaken[i] &&
                BoxesTouch(player, ItemBoxAt(p.column * TileTenths, p.row * TileTenths))) {
                pickaxeTaken[i] = true;
                ++pickaxesHeld;
            }
        }
    }

    // Walks the shortest way to a position of the reach, taking what it touches on the way.
    void WalkTo(const WalkReach& reach, int target) {
        std::vector<int> path;
        // Follows parent links from the target back to the start, whose parent is -1, so the path
        // lists the target first; it is read in reverse to replay in walking order.
        for (int i = target; i >= 0; i = reach.parent[i]) path.push_back(i);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            // Indexes are hy * columns + hx: with 40 columns, index 85 is hx 5, hy 2.
            TouchAt(*it % reach.columns, *it / reach.columns);
        }
        steps += reach.distance[target];
        hx = target % reach.columns;
        hy = target / reach.columns;
    }

    // Nearest untaken collectible, or pickaxe while more are needed; false when none is in reach.
    bool TakeNearest(int pickaxesNeeded) {
        WalkReach reach = ExploreWalk(grid, hx, hy);
        int best = -1;
        auto consider = [&](TilePos at) {
            int where;
            if (!ReachTouches(reach, ItemBoxAt(at.column * TileTenths, at.row * TileTenths),
                              &where)) {
                return;
            }
            if (best < 0 || reach.distance[where] < reach.distance[best]) best = where;
        };
        for (size_t i = 0; i < stage.collectibles.size(); ++i) {
            if (!collectibleTaken[i]) consider(stage.collectibles[i]);
        }
        if (pickaxesHeld < pickaxesNeeded) {
            for (size_t i = 0; i < stage.pickaxes.size(); ++i) {
                if (!pickaxeTaken[i]) consider(stage.pickaxes[i]);
            }
        }
        if (best < 0) return false;
        WalkTo(reach, best);
        return true;
    }
};

}  // namespace

int EstimateRoute(const StageContents& stage, const std::vector<TilePos>& breakOrder) {
    if (stage.players.size() != 1 || stage.goals.empty()) return -1;
    Walker walker(stage);
    walker.TouchAt(walker.hx, walker.hy);
    int breaks = static_cast<int>(breakOrder.size());
    // Phase p still needs breaks - p pickaxes, so pickaxes are sought only while fewer are held;
    // in the last phase that need is 0 and only collectibles are taken.
    for (int phase = 0; phase <= breaks; ++phase) {
        // The body is empty: each true call walks onto a position touching an untaken item and
        // takes it, so the loop ends once nothing wanted is in reach.
        while (walker.TakeNearest(breaks - phase)) {
        }
        if (phase == breaks) break;
        TilePos block = breakOrder[phase];
        WalkReach reach = ExploreWalk(walker.grid, walker.hx, walker.hy);
        int from = BreakPositionFor(walker.grid, reach, block);
        if (from < 0) return -1;
        walker.WalkTo(reach, from);
        // The pickaxe is checked only after walking; without one the whole route fails.
        if (walker.pickaxesHeld <= 0) return -1;
        // The opened tile lets later explorations walk through it.
        walker.grid.At(block.column, block.row) = Tile::Floor;
        --walker.pickaxesHeld;
    }
    // Any collectible never touched makes the route fail.
    if (std::count(walker.collectibleTaken.begin(), walker.collectibleTaken.end(), false) != 0) {
        return -1;
    }
    WalkReach reach = ExploreWalk(walker.grid, walker.hx, walker.hy);
    TilePos g = stage.goals[0];
    int at;
    // Only the first goal mark is walked to.
    if (!ReachTouches(reach, GoalBoxAt(g.column * TileTenths, g.row * TileTenths), &at)) return -1;
    walker.WalkTo(reach, at);
    return walker.steps;
}

}  // namespace stages
