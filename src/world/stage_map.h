// A stage: a rectangular grid of one-byte tiles read from "map_t/areaNN.fmf". The stage load turns
// the tiles that mark actors into running actors and floor, and starts the stage's HUD, opening
// wipe and music. The grid stays in memory for the stage: the player, the enemies and the map
// drawing read it, and the player breaks blocks in it.
#pragma once

#include <cstdint>
#include <string>

// Tile values.
namespace Tile {
constexpr uint8_t Empty = 0;  // drawn like the outside of the map
constexpr uint8_t Wall1 = 1;
constexpr uint8_t Wall2 = 2;
constexpr uint8_t Floor = 3;  // every spawn mark becomes floor
constexpr uint8_t Hazard1 = 6;
constexpr uint8_t Hazard2 = 7;
constexpr uint8_t Collectible = 50;
constexpr uint8_t Treasure1000 = 54;
constexpr uint8_t Treasure3000 = 55;
constexpr uint8_t Goal = 64;
constexpr uint8_t Breakable = 66;
constexpr uint8_t Pickaxe = 67;
constexpr uint8_t Player = 68;
// Enemy kinds 1 to 7.
constexpr uint8_t EnemyMarks[7] = {98, 114, 148, 149, 150, 151, 164};
}  // namespace Tile

// The 20 bytes at the start of a map file, little-endian.
struct MapHeader {
    uint32_t identifier;  // not checked
    uint32_t dataSize;    // bytes of tile data after the header
    uint32_t mapWidth;    // in tiles
    uint32_t mapHeight;
    uint8_t chipWidth;  // tile size in pixels
    uint8_t chipHeight;
    uint8_t layerCount;   // not used
    uint8_t bitsPerChip;  // not used: tiles are one byte each
};
static_assert(sizeof(MapHeader) == 20);

struct StageMap {
    MapHeader header;
    int32_t file;    // the open file while loading; 0 when none
    uint8_t* tiles;  // the whole tile-data block; the first mapWidth x mapHeight bytes are the map
    int32_t chipImage;
    int32_t viewColumns;  // 320 / chipWidth + 2
    int32_t viewRows;     // 240 / chipHeight + 2
    int32_t theme;        // 0, 1 or 2
};

// "map_t/area%02d.fmf" for a stage.
std::string StagePath(int32_t stage);

// Loads stage game.stage into game.map and spawns it (see stage_load.cpp). A map that cannot be
// played safely — missing, short, a zero chip size, fewer tile bytes than its size, no player
// start or several, more actors than the task pool holds — is refused before anything is
// spawned: a one-line message names the file and the fault, and the program ends through its
// teardown with exit code 1. Returns false then.
bool StageLoad();
void StageMapFree(StageMap* map);

// The tile at a column and row of the current map; 0 (drawn as outside) when off the map.
uint8_t TileAt(const StageMap& map, int32_t column, int32_t row);
