// Tile values of a stage map and how each mover reads them.
#pragma once

#include <cstdint>

namespace stages {

constexpr uint8_t TileEmpty = 0;  // drawn like the outside of the map
constexpr uint8_t TileWall = 1;
constexpr uint8_t TileWallAlt = 2;
constexpr uint8_t TileFloor = 3;  // every spawn mark becomes this when the stage loads
constexpr uint8_t TileHazard = 6;
constexpr uint8_t TileHazardAlt = 7;
constexpr uint8_t TileCollectible = 50;
constexpr uint8_t TileTreasureSmall = 54;  // worth 1000
constexpr uint8_t TileTreasureLarge = 55;  // worth 3000
constexpr uint8_t TileGoal = 64;
constexpr uint8_t TileBlock = 66;  // breakable with a pickaxe
constexpr uint8_t TilePickaxe = 67;
constexpr uint8_t TilePlayer = 68;

constexpr int EnemyKindCount = 7;
// Map code of enemy kind k at index k - 1.
constexpr uint8_t EnemyTiles[EnemyKindCount] = {98, 114, 148, 149, 150, 151, 164};

// Enemy kind 1..7 marked by the tile, or 0 when the tile marks no enemy.
inline int EnemyKindOf(uint8_t tile) {
    for (int k = 0; k < EnemyKindCount; ++k) {
        if (EnemyTiles[k] == tile) return k + 1;
    }
    return 0;
}

// Kinds 3 to 6 walk to and fro on one line; 1, 2 and 7 wander the corridors.
inline bool IsBounceKind(int kind) {
    return kind >= 3 && kind <= 6;
}

inline bool IsSpawnMark(uint8_t tile) {
    return tile == TileCollectible || tile == TileTreasureSmall || tile == TileTreasureLarge ||
           tile == TileGoal || tile == TilePickaxe || tile == TilePlayer || EnemyKindOf(tile) != 0;
}

// The player treats the empty tile as solid; enemies do not (see EnemyBlocked).
inline bool PlayerBlocked(uint8_t tile) {
    return tile == TileEmpty || tile == TileWall || tile == TileWallAlt || tile == TileBlock;
}

// An enemy's direction test lets it walk onto anything but walls and blocks, even the empty
// tile, which is why every enemy path must be walled in.
inline bool EnemyBlocked(uint8_t tile) {
    return tile == TileWall || tile == TileWallAlt || tile == TileBlock;
}

inline bool IsHazard(uint8_t tile) {
    return tile == TileHazard || tile == TileHazardAlt;
}

}  // namespace stages
