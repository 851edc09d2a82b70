// Enemies: seven kinds that walk the grid a whole tile at a time and kill the player on contact.
// Kinds 1, 2 and 7 wander (kind 2 first tries the way towards the player); kinds 3 to 6 bounce.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "world/tile_rules.h"

struct EnemyRecord {
    Actor actor;
    Direction direction;  // the way it walks or last walked
    int32_t pauseTimer;   // frames still to stand after a turn
    int32_t animIndex;
    int32_t frame;
    int32_t frameTimer;
    HitBox box;
    int32_t kind;  // 1 to 7, from the map mark the enemy was spawned from
};
static_assert(std::is_standard_layout_v<EnemyRecord> && sizeof(EnemyRecord) <= TaskWorkSize);

// One enemy step is a whole 32-pixel tile, in tenths of a pixel.
constexpr int32_t EnemyStep = 320;

// Whether enemies of a kind (1 to 7) walk to and fro on one line instead of wandering.
bool EnemyKindBounces(int32_t kind);

void EnemyInit(Task* task);
void EnemyWander(Task* task);
void EnemyBounce(Task* task);
void EnemyDraw(Task* drawTask);
// Exits from the enemy's tile: 4 minus the neighbours that are 0, 1, 2 or 66.
int32_t OpenNeighbourCount(const EnemyRecord* enemy);
