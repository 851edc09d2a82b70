// The spawn marks of a map and the actors they become.
#pragma once

#include <cstdint>

enum class SpawnKind { None, Collectible, Treasure, Goal, Pickaxe, Player, Enemy };

SpawnKind SpawnKindOf(uint8_t tile);

// Spawns what the mark at a tile stands for, at its top-left corner (tenths of a pixel). True when
// the tile was a spawn mark (it then becomes floor), also for a second goal mark, which spawns
// nothing.
bool SpawnAt(uint8_t tile, int32_t x, int32_t y);
