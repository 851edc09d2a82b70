/*
 * Reads the running stage from the game state into planner inputs, and keeps a RouteMemory between
 * calls. PlanFrom first brings the danger marks up to date, then rebuilds the tour whenever the
 * stage signature changes. It takes the first tour stop still present and plans to it, using the
 * marks as extra cost. MarkDanger raises marks that later plans pay for, and SaveRouteMemory and
 * RestoreRouteMemory copy the whole memory so a look-ahead's changes can be undone.
 */
#include "bot_route.h"

#include <algorithm>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

// Divides the actor's coordinates by 10, adds half a chip, then divides by the chip size, so the
// actor goes to its nearest tile; with chip width 16 and x 245, (24+8)/16 gives column 2.
int32_t TileOf(const Actor& actor) {
    const int32_t cw = Game().chipWidth, ch = Game().chipHeight;
    const int32_t column = (actor.x / 10 + cw / 2) / cw, row = (actor.y / 10 + ch / 2) / ch;
    return row * static_cast<int32_t>(Game().map->header.mapWidth) + column;
}

PlanGrid CurrentGrid() {
    PlanGrid grid;
    const MapHeader& h = Game().map->header;
    grid.width = static_cast<int32_t>(h.mapWidth);
    grid.height = static_cast<int32_t>(h.mapHeight);
    grid.tiles.assign(Game().map->tiles,
                      Game().map->tiles + static_cast<size_t>(grid.width) * grid.height);
    return grid;
}

// Only bonus items whose hit box kind is a pickaxe are listed; other items are skipped.
std::vector<int32_t> PickaxeTiles() {
    std::vector<int32_t> tiles;
    if (Game().bonusItems == nullptr) return tiles;
    for (const ActorNode* n = Game().bonusItems->head; n; n = n->next) {
        const ItemRecord* item = TaskRecord<ItemRecord>(n->actor);
        if (item->box.kind == HitKindPickaxe) tiles.push_back(TileOf(item->actor));
    }
    return tiles;
}

std::vector<int32_t> CollectibleTiles() {
    std::vector<int32_t> tiles;
    if (Game().collectibles == nullptr) return tiles;
    for (const ActorNode* n = Game().collectibles->head; n; n = n->next) {
        tiles.push_back(TileOf(*TaskRecord<Actor>(n->actor)));
    }
    return tiles;
}

int32_t GoalTile() {
    return Game().goal ? TileOf(*TaskRecord<Actor>(Game().goal)) : -1;
}

// The order of fetching is worked out again whenever something on the stage is taken or broken.
// Danger marks put extra cost on tiles where the planned step proved deadly, so that the route
// tries another way round a guarded corridor; they wear off with time.
RouteMemory memory;

constexpr int32_t DangerStep = 6;
constexpr int32_t DangerCap = 60;
constexpr int64_t DangerDecayPasses = 120;

// A new stage, or a grid of another size, clears every mark. Each full 120 passes since the last
// decay lowers every mark by 1, catching up over any gap: a mark of 12 is 10 after 240 passes.
void KeepDangerCurrent(int64_t pass) {
    const size_t cells =
        static_cast<size_t>(Game().map->header.mapWidth) * Game().map->header.mapHeight;
    if (memory.dangerStage != Game().stage || memory.danger.size() != cells) {
        memory.danger.assign(cells, 0);
        memory.dangerStage = Game().stage;
        memory.dangerDecayed = pass;
    }
    while (pass - memory.dangerDecayed >= DangerDecayPasses) {
        memory.dangerDecayed += DangerDecayPasses;
        for (int32_t& d : memory.danger) d = std::max(0, d - 1);
    }
}

// Packs the stage, collectibles left, pickaxes held, pickaxe items left and the count of blocks
// into one number; it changes whenever any of these changes, as long as each stays below its radix
// of 64 (4096 for blocks).
int64_t StageSignature(const PlanGrid& grid, const std::vector<int32_t>& pickaxes) {
    const int64_t blocks = std::count(grid.tiles.begin(), grid.tiles.end(), Tile::Breakable);
    return ((((int64_t{Game().stage} * 64 + Game().collectiblesLeft) * 64 + Game().pickaxes) * 64 +
             static_cast<int64_t>(pickaxes.size())) *
            4096) +
           blocks;
}

}  // namespace

PlanResult PlanFrom(int32_t column, int32_t row, int64_t pass) {
    KeepDangerCurrent(pass);
    const PlanGrid grid = CurrentGrid();
    PlanRequest request;
    request.start = row * grid.width + column;
    request.pickaxesHeld = Game().pickaxes;
    request.pickaxeTiles = PickaxeTiles();

    const int64_t signature = StageSignature(grid, request.pickaxeTiles);
    if (signature != memory.tourSignature) {
        memory.tourSignature = signature;
        PlanRequest all = request;
        // With no collectibles left the tour has no targets, so it is just the goal.
        all.targets = Game().collectiblesLeft > 0 ? CollectibleTiles() : std::vector<int32_t>{};
        memory.tourOrder = PlanTour(grid, all, GoalTile());
    }
    // The first stop of the tour still to be reached; without a tour, the nearest.
    const std::vector<int32_t> present =
        Game().collectiblesLeft > 0 ? CollectibleTiles() : std::vector<int32_t>{GoalTile()};
    for (int32_t stop : memory.tourOrder) {
        if (std::find(present.begin(), present.end(), stop) != present.end()) {
            request.targets = {stop};
            break;
        }
    }
    // No tour, or no tour stop still present: the planner picks the cheapest of what is present.
    if (request.targets.empty()) request.targets = present;
    request.extraCost = memory.danger;
    return PlanRoute(grid, request);
}

// The tile is the one a step in the given direction leads to. Each mark adds 6, up to 60, so ten
// marks on one tile reach the cap; tiles off the grid are ignored.
void MarkDanger(int32_t ex, int32_t ey, int32_t direction) {
    if (direction < 0 || direction > 3) return;
    const int32_t column = ex / Game().chipWidth + StepColumn[direction];
    const int32_t row = ey / Game().chipHeight + StepRow[direction];
    const int32_t width = static_cast<int32_t>(Game().map->header.mapWidth);
    const size_t tile = static_cast<size_t>(row * width + column);
    if (column < 0 || row < 0 || column >= width || tile >= memory.danger.size()) return;
    memory.danger[tile] = std::min(DangerCap, memory.danger[tile] + DangerStep);
}

RouteMemory SaveRouteMemory() {
    return memory;
}

void RestoreRouteMemory(const RouteMemory& kept) {
    memory = kept;
}
