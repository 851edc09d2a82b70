// A stage: a rectangular grid of one-byte tiles read from "map_t/areaNN.fmf". The stage load reads
// and checks it; whoever resets the stage then turns its marks into actors (see
// actors/stage_spawn.h) and starts the HUD, the opening wipe and the music. The grid stays in
// memory for the stage: the player, the enemies and the map drawing read it, and the player
// breaks blocks in it.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "world/map_header.h"
#include "world/tile_rules.h"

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

// Loads stage game.stage into game.map, its marks still in place (see stage_load.cpp). A map that
// cannot be played safely — missing, short, a zero tile size, fewer tile bytes than its size, no
// player start or several, more actors than the task pool holds — is refused before anything is
// spawned: the failure is one line naming the file and the fault, and the caller decides what
// becomes of the run (the game ends it with exit code 1).
base::Result<void> StageLoad();
void StageMapFree(StageMap* map);
// The tile sheet every stage draws with, loaded for one map (each map frees its own).
int32_t StageChipSheetLoad();

// The tile at a column and row of the current map; 0 (drawn as outside) when off the map.
uint8_t TileAt(const StageMap& map, int32_t column, int32_t row);
// The map's tile grid for the tile rules.
TileView TilesOf(const StageMap& map);
