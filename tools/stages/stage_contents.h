// What a stage map holds once the game has loaded it: the spawned actors and the tile grid with
// every spawn mark turned to floor.
#pragma once

#include <string>
#include <vector>

#include "map_file.h"
#include "player_walk.h"

namespace stages {

struct EnemySpawn {
    TilePos at;
    int kind = 0;
};

struct StageContents {
    TileGrid loaded;               // the grid as the game keeps it after spawning
    std::vector<TilePos> players;  // every player-start mark
    std::vector<TilePos> goals;    // every goal mark in reading order; only the first spawns
    std::vector<TilePos> collectibles;
    std::vector<TilePos> pickaxes;
    std::vector<TilePos> treasures;
    std::vector<TilePos> blocks;  // breakable blocks, left in the grid
    std::vector<EnemySpawn> enemies;

    // Actors the stage spawns, each of which holds two tasks once it runs.
    int ActorCount() const;
};

StageContents ReadContents(const TileGrid& grid);

// A broken rule, at a tile (column and row from 0, as the game counts them) or for the whole map.
struct Finding {
    bool hasPosition = false;
    TilePos at;
    std::string message;
};

Finding At(TilePos at, std::string message);
Finding Whole(std::string message);

}  // namespace stages
