/*
 * Scans a grid once in reading order, sorting each mark into its list and setting spawn marks to
 * floor in the copy kept as loaded. ActorCount sums what spawns, and At and Whole build positioned
 * or whole-map findings.
 */
#include "stage_contents.h"

#include "world/tile_rules.h"

namespace stages {

int StageContents::ActorCount() const {
    // The goal adds one however many goal marks there are.
    int goal = goals.empty() ? 0 : 1;
    return static_cast<int>(players.size()) + goal + static_cast<int>(collectibles.size()) +
           static_cast<int>(pickaxes.size()) + static_cast<int>(treasures.size()) +
           static_cast<int>(enemies.size());
}

StageContents ReadContents(const TileGrid& grid) {
    StageContents contents;
    contents.loaded = grid;
    for (int r = 0; r < grid.height; ++r) {
        for (int c = 0; c < grid.width; ++c) {
            uint8_t t = grid.At(c, r);
            TilePos at{c, r};
            if (t == Tile::Player) contents.players.push_back(at);
            if (t == Tile::Goal) contents.goals.push_back(at);
            if (t == Tile::Collectible) contents.collectibles.push_back(at);
            if (t == Tile::Pickaxe) contents.pickaxes.push_back(at);
            if (t == Tile::Treasure1000 || t == Tile::Treasure3000)
                contents.treasures.push_back(at);
            if (t == Tile::Breakable) contents.blocks.push_back(at);
            // A kind of zero means the tile is no enemy mark.
            if (int kind = EnemyKindOfMark(t)) contents.enemies.push_back({at, kind});
            // The tests above read the untouched grid, so clearing the copy does not change them;
            // breakable blocks are not spawn marks here and stay.
            if (IsSpawnMark(t)) contents.loaded.At(c, r) = Tile::Floor;
        }
    }
    return contents;
}

Finding At(TilePos at, std::string message) {
    return {true, at, std::move(message)};
}
Finding Whole(std::string message) {
    return {false, {}, std::move(message)};
}

}  // namespace stages
