#include "bot_route.h"

#include <algorithm>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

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

// The order of fetching, worked out again whenever something on the stage is taken or broken.
struct Tour {
    int64_t signature = -1;
    std::vector<int32_t> order;
};
Tour tour;

// Extra cost on tiles where the planned step proved deadly, so that the route tries another way
// round a guarded corridor; it wears off with time.
std::vector<int32_t> danger;
int32_t dangerStage = -1;
int64_t dangerDecayed = 0;

constexpr int32_t DangerStep = 6;
constexpr int32_t DangerCap = 60;
constexpr int64_t DangerDecayPasses = 120;

void KeepDangerCurrent(int64_t pass) {
    const size_t cells =
        static_cast<size_t>(Game().map->header.mapWidth) * Game().map->header.mapHeight;
    if (dangerStage != Game().stage || danger.size() != cells) {
        danger.assign(cells, 0);
        dangerStage = Game().stage;
        dangerDecayed = pass;
    }
    while (pass - dangerDecayed >= DangerDecayPasses) {
        dangerDecayed += DangerDecayPasses;
        for (int32_t& d : danger) d = std::max(0, d - 1);
    }
}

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
    if (signature != tour.signature) {
        tour.signature = signature;
        PlanRequest all = request;
        all.targets = Game().collectiblesLeft > 0 ? CollectibleTiles() : std::vector<int32_t>{};
        tour.order = PlanTour(grid, all, GoalTile());
    }
    // The first stop of the tour still to be reached; without a tour, the nearest.
    const std::vector<int32_t> present =
        Game().collectiblesLeft > 0 ? CollectibleTiles() : std::vector<int32_t>{GoalTile()};
    for (int32_t stop : tour.order) {
        if (std::find(present.begin(), present.end(), stop) != present.end()) {
            request.targets = {stop};
            break;
        }
    }
    if (request.targets.empty()) request.targets = present;
    request.extraCost = danger;
    return PlanRoute(grid, request);
}

void MarkDanger(int32_t ex, int32_t ey, int32_t direction) {
    if (direction < 0 || direction > 3) return;
    const int32_t column = ex / Game().chipWidth + StepColumn[direction];
    const int32_t row = ey / Game().chipHeight + StepRow[direction];
    const int32_t width = static_cast<int32_t>(Game().map->header.mapWidth);
    const size_t tile = static_cast<size_t>(row * width + column);
    if (column < 0 || row < 0 || column >= width || tile >= danger.size()) return;
    danger[tile] = std::min(DangerCap, danger[tile] + DangerStep);
}
