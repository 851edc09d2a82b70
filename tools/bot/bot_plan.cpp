// Cheapest-first over (tile, pickaxes taken, pickaxes in hand): a block can be crossed only with a
// pickaxe in hand, and a pickaxe counts once however often the walk passes its tile.
#include "bot_plan.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "world/stage_map.h"

namespace {

// Pickaxe items the planner tells apart; more on one stage are treated as absent.
constexpr int32_t MaxTrackedPickaxes = 6;
// Upper bound on the pickaxes in hand that a state can record; more pickaxes than this count as
// this many.
constexpr int32_t MaxHeld = 15;
// Orders tried by the tour search before it gives up.
constexpr int32_t TourBudget = 4000;

// How a tile can be entered: never, freely, or only by spending one pickaxe.
enum class Pass { Open, Blocked, Breakable };

// Empty, both walls and both hazards are never entered, and a breakable block needs a pickaxe;
// every other tile value, floor and items included, counts as open.
Pass Passability(uint8_t tile) {
    switch (tile) {
        case Tile::Empty:
        case Tile::Wall1:
        case Tile::Wall2:
        case Tile::Hazard1:
        case Tile::Hazard2:
            return Pass::Blocked;
        case Tile::Breakable:
            return Pass::Breakable;
        default:
            return Pass::Open;
    }
}

// One node of the search: where the walk stands, which tracked pickaxes it has picked up, and how
// many it holds.
struct State {
    int32_t tile;
    int32_t taken;  // bit i: pickaxe i taken
    int32_t held;
};

}  // namespace

// A cheapest-first search over (tile, taken, held); the first wanted tile taken off the queue ends
// it. An empty grid, a start outside it or no reachable target returns the defaults, with distance
// and direction -1.
PlanResult PlanRoute(const PlanGrid& grid, const PlanRequest& request) {
    PlanResult result;
    const int32_t cells = grid.width * grid.height;
    if (cells <= 0 || request.start < 0 || request.start >= cells) return result;

    std::vector<uint8_t> wanted(static_cast<size_t>(cells), 0);
    for (int32_t t : request.targets) {
        if (t >= 0 && t < cells) wanted[static_cast<size_t>(t)] = 1;
    }
    // Only the first MaxTrackedPickaxes entries get an index; if two entries share a tile, the
    // later one wins that tile.
    std::vector<int8_t> pickaxeAt(static_cast<size_t>(cells), -1);
    const int32_t tracked =
        std::min<int32_t>(MaxTrackedPickaxes, static_cast<int32_t>(request.pickaxeTiles.size()));
    for (int32_t i = 0; i < tracked; ++i) {
        const int32_t t = request.pickaxeTiles[static_cast<size_t>(i)];
        if (t >= 0 && t < cells) pickaxeAt[static_cast<size_t>(t)] = static_cast<int8_t>(i);
    }
    // The extra cost is used only when it has exactly one entry per tile; any other size is
    // ignored.
    const bool weighted = request.extraCost.size() == static_cast<size_t>(cells);

    const int32_t masks = 1 << tracked;
    const int32_t startHeld = std::clamp(request.pickaxesHeld, 0, MaxHeld);
    // No walk holds more than it starts with plus every pickaxe it can take.
    const int32_t heldLevels = std::min(MaxHeld, startHeld + tracked) + 1;
    // Mixed radix, with held varying fastest; decode inverts it. With masks 8 and 6 levels, tile
    // 10, taken 5 and held 2 give (10*8+5)*6+2 = 512.
    auto index = [&](const State& s) {
        return (static_cast<size_t>(s.tile) * masks + s.taken) * heldLevels + s.held;
    };
    auto decode = [&](size_t i) {
        State s;
        s.held = static_cast<int32_t>(i % heldLevels);
        i /= heldLevels;
        s.taken = static_cast<int32_t>(i % masks);
        s.tile = static_cast<int32_t>(i / masks);
        return s;
    };
    const size_t stateCount = static_cast<size_t>(cells) * masks * heldLevels;
    // A cost of -1 means unreached. Steps counts tiles walked separately, because the extra cost
    // makes cost larger than the walk.
    std::vector<int32_t> cost(stateCount, -1);
    std::vector<int32_t> steps(stateCount, 0);
    std::vector<int64_t> from(stateCount, -1);
    using Entry = std::pair<int32_t, size_t>;  // cost, state
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;

    const State start{request.start, 0, startHeld};
    cost[index(start)] = 0;
    open.push({0, index(start)});

    static constexpr int32_t stepX[4] = {0, 1, 0, -1};
    static constexpr int32_t stepY[4] = {1, 0, -1, 0};
    while (!open.empty()) {
        const auto [c, si] = open.top();
        open.pop();
        // A state can be pushed again at a lower cost; the older, dearer entries are skipped here.
        if (c != cost[si]) continue;
        const State s = decode(si);
        // The first wanted state popped has the lowest cost, which is not always the fewest steps.
        // If the start is wanted, distance is 0, path holds only the start and direction stays -1.
        if (wanted[static_cast<size_t>(s.tile)]) {
            result.distance = steps[si];
            result.target = s.tile;
            result.pickaxesHeld = s.held;
            for (int64_t at = static_cast<int64_t>(si); at >= 0;
                 at = from[static_cast<size_t>(at)]) {
                result.path.push_back(decode(static_cast<size_t>(at)).tile);
            }
            std::reverse(result.path.begin(), result.path.end());
            if (result.path.size() >= 2) {
                const int32_t a = result.path[0], b = result.path[1];
                // The index difference of the first step gives its direction, in the same order as
                // stepX and stepY.
                result.direction = b == a + grid.width   ? 0
                                   : b == a + 1          ? 1
                                   : b == a - grid.width ? 2
                                                         : 3;
            }
            return result;
        }
        const int32_t x = s.tile % grid.width, y = s.tile / grid.width;
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t nx = x + stepX[d], ny = y + stepY[d];
            // Bounds are checked on x and y, so a step off one edge never wraps onto the next row.
            if (nx < 0 || ny < 0 || nx >= grid.width || ny >= grid.height) continue;
            State n{ny * grid.width + nx, s.taken, s.held};
            const Pass pass = Passability(grid.tiles[static_cast<size_t>(n.tile)]);
            if (pass == Pass::Blocked) continue;
            // The grid is not changed, so crossing the same block again within one route spends
            // another pickaxe.
            if (pass == Pass::Breakable) {
                if (n.held == 0) continue;
                n.held -= 1;
            }
            const int8_t item = pickaxeAt[static_cast<size_t>(n.tile)];
            // A pickaxe is picked up once per walk and is usable on the same step, so a block
            // holding one costs nothing overall.
            if (item >= 0 && (n.taken & (1 << item)) == 0) {
                n.taken |= 1 << item;
                n.held = std::min(n.held + 1, heldLevels - 1);
            }
            const size_t ni = index(n);
            // Each step costs 1 plus the extra cost of the tile entered; the start tile's extra
            // cost is never added.
            const int32_t nc =
                c + 1 + (weighted ? request.extraCost[static_cast<size_t>(n.tile)] : 0);
            // Only a strictly cheaper arrival replaces a state.
            if (cost[ni] >= 0 && cost[ni] <= nc) continue;
            cost[ni] = nc;
            steps[ni] = steps[si] + 1;
            from[ni] = static_cast<int64_t>(si);
            open.push({nc, ni});
        }
    }
    return result;
}

namespace {

// A depth-first search over fetch orders. The budget is shared by the whole recursion, and order
// holds the targets chosen so far, ending with the goal on success.
struct TourSearch {
    int32_t budget = TourBudget;
    int32_t goal = -1;
    std::vector<int32_t> order;

    // Walking a route changes the stage: blocks on it are broken, pickaxes on it are taken.
    static void Walk(const PlanResult& route, PlanGrid* grid, PlanRequest* request) {
        for (int32_t tile : route.path) {
            uint8_t& t = grid->tiles[static_cast<size_t>(tile)];
            if (t == Tile::Breakable) t = Tile::Floor;
            auto& p = request->pickaxeTiles;
            p.erase(std::remove(p.begin(), p.end(), tile), p.end());
        }
        // The held count and the new start come from the route walked, while the targets are left
        // for the caller to trim.
        request->pickaxesHeld = route.pickaxesHeld;
        request->start = route.target;
    }

    bool Search(const PlanGrid& grid, const PlanRequest& request) {
        // Once every target is taken, the goal must still be reachable; a goal of -1 is no tile,
        // so it always fails here.
        if (request.targets.empty()) {
            PlanRequest last = request;
            last.targets = {goal};
            if (PlanRoute(grid, last).distance < 0) return false;
            order.push_back(goal);
            return true;
        }
        // The targets in order of distance from here, each tried as the next one.
        std::vector<std::pair<int32_t, int32_t>> byDistance;
        for (int32_t target : request.targets) {
            PlanRequest one = request;
            one.targets = {target};
            const PlanResult route = PlanRoute(grid, one);
            if (route.distance >= 0) byDistance.push_back({route.distance, target});
        }
        // If any remaining target cannot be reached from here, this branch fails without trying an
        // order.
        if (byDistance.size() < request.targets.size()) return false;
        std::sort(byDistance.begin(), byDistance.end());
        for (const auto& [distance, target] : byDistance) {
            // Once the budget runs out, each level returns false, so the whole search ends with no
            // order.
            if (--budget < 0) return false;
            PlanRequest one = request;
            one.targets = {target};
            const PlanResult route = PlanRoute(grid, one);
            PlanGrid after = grid;
            PlanRequest rest = request;
            Walk(route, &after, &rest);
            // Only one occurrence is removed, so a target listed twice must be visited twice.
            rest.targets.erase(std::find(rest.targets.begin(), rest.targets.end(), target));
            order.push_back(target);
            if (Search(after, rest)) return true;
            // Undo this choice before trying the next nearest target.
            order.pop_back();
        }
        return false;
    }
};

}  // namespace

std::vector<int32_t> PlanTour(const PlanGrid& grid, const PlanRequest& request, int32_t goal) {
    TourSearch search;
    search.goal = goal;
    PlanRequest plain = request;
    // With the extra cost cleared, danger marks never change the order, only the routes walked
    // later.
    plain.extraCost.clear();
    if (!search.Search(grid, plain)) return {};
    return search.order;
}
