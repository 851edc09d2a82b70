#include "clear_search.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "world/tile_rules.h"

namespace stages {

namespace {

// What the player can do once the blocks in `broken` are gone. Walking is reversible and tiles
// only ever open, so the player can always return to any place it has been: the whole state of a
// run is the set of broken blocks. Everything in reach is taken (taking never hurts), and the
// pickaxes held are those in reach less those spent.
struct Outlook {
    std::vector<bool> taken;
    bool goal = false;
    int pickaxesHeld = 0;
    std::vector<TilePos> breakable;
};

Outlook Look(const StageContents& stage, const std::vector<TilePos>& broken) {
    TileGrid grid = stage.loaded;
    for (TilePos b : broken) grid.At(b.column, b.row) = Tile::Floor;
    TilePos start = stage.players[0];
    WalkReach reach = ExploreWalk(grid, 2 * start.column, 2 * start.row);
    Outlook look;
    for (TilePos c : stage.collectibles) {
        look.taken.push_back(
            ReachTouches(reach, ItemBoxAt(c.column * TileTenths, c.row * TileTenths)));
    }
    TilePos g = stage.goals[0];
    look.goal = ReachTouches(reach, GoalBoxAt(g.column * TileTenths, g.row * TileTenths));
    int pickaxes = 0;
    for (TilePos p : stage.pickaxes) {
        pickaxes += ReachTouches(reach, ItemBoxAt(p.column * TileTenths, p.row * TileTenths));
    }
    look.pickaxesHeld = pickaxes - static_cast<int>(broken.size());
    if (look.pickaxesHeld > 0) look.breakable = BreakableFrom(grid, reach);
    return look;
}

int Score(const Outlook& look) {
    return static_cast<int>(std::count(look.taken.begin(), look.taken.end(), true)) + look.goal;
}

}  // namespace

ClearSearch SearchClear(const StageContents& stage, int stateLimit) {
    ClearSearch result;
    result.collectibleEverTaken.assign(stage.collectibles.size(), false);
    struct Node {
        std::vector<TilePos> broken;  // sorted, so each set is one state
        int parent;
        TilePos last;
    };
    std::vector<Node> nodes{{{}, -1, {}}};
    std::set<std::vector<TilePos>> seen{{}};
    std::deque<int> queue{0};
    int bestScore = -1;
    // Breadth first: the first clear found breaks as few blocks as possible.
    while (!queue.empty()) {
        if (result.states >= stateLimit) {
            result.gaveUp = true;
            return result;
        }
        int id = queue.front();
        queue.pop_front();
        ++result.states;
        Outlook look = Look(stage, nodes[id].broken);
        for (size_t i = 0; i < look.taken.size(); ++i) {
            if (look.taken[i]) result.collectibleEverTaken[i] = true;
        }
        result.goalEverReached = result.goalEverReached || look.goal;
        if (Score(look) > bestScore) {
            bestScore = Score(look);
            result.takenInBest = look.taken;
            result.goalInBest = look.goal;
        }
        if (look.goal && std::count(look.taken.begin(), look.taken.end(), false) == 0) {
            result.cleared = true;
            for (int n = id; nodes[n].parent >= 0; n = nodes[n].parent) {
                result.breakOrder.insert(result.breakOrder.begin(), nodes[n].last);
            }
            return result;
        }
        for (TilePos b : look.breakable) {
            std::vector<TilePos> broken = nodes[id].broken;
            broken.insert(std::upper_bound(broken.begin(), broken.end(), b), b);
            if (!seen.insert(broken).second) continue;
            nodes.push_back({std::move(broken), id, b});
            queue.push_back(static_cast<int>(nodes.size()) - 1);
        }
    }
    return result;
}

std::vector<Finding> CheckClearable(const StageContents& stage, int stateLimit) {
    if (stage.players.size() != 1 || stage.goals.empty()) return {};
    ClearSearch search = SearchClear(stage, stateLimit);
    if (search.cleared) return {};
    if (search.gaveUp) {
        return {Whole("gave up looking for a way to clear the stage after " +
                      std::to_string(search.states) + " combinations of broken blocks")};
    }
    std::vector<Finding> out;
    bool eachAlone = search.goalEverReached;
    for (size_t i = 0; i < stage.collectibles.size(); ++i) {
        if (!search.collectibleEverTaken[i]) {
            out.push_back(At(stage.collectibles[i], "collectible cannot be reached"));
            eachAlone = false;
        }
    }
    if (!search.goalEverReached) out.push_back(At(stage.goals[0], "goal cannot be reached"));
    if (eachAlone) {
        // Each can be reached on its own, but the pickaxes do not stretch to all of them.
        std::string why = " together with everything else: the stage has only " +
                          std::to_string(stage.pickaxes.size()) + " pickaxe(s) for its blocks";
        for (size_t i = 0; i < stage.collectibles.size(); ++i) {
            if (!search.takenInBest[i]) {
                out.push_back(At(stage.collectibles[i], "collectible cannot be taken" + why));
            }
        }
        if (!search.goalInBest) out.push_back(At(stage.goals[0], "goal cannot be reached" + why));
    }
    return out;
}

}  // namespace stages
