// The player: walks the tile grid in half-tile steps, one at a time, chosen from the held
// direction buttons whenever it stands still; breaks blocks with pickaxes; dies on hazards and
// enemies; takes what it touches; clears the stage at the open goal. Death and clear each run a
// fixed sequence (a held pose, a closing wipe) and then hand over to the scenes.
#pragma once

#include <cstdint>

#include "actors/actor.h"

enum PlayerState : int32_t { Playing = 0, Dying = 1, Clearing = 2 };

struct PlayerRecord {
    Actor actor;
    int32_t direction;   // 0 down, 1 right, 2 up, 3 left: the direction last tried
    int32_t stepToggle;  // flips at the end of every step
    HitBox box;          // game.playerBox refers to it
    int32_t state;       // PlayerState
    int32_t sequenceTimer;  // updates counted since Dying or Clearing began
    Task* closingWipe;      // the wipe this player created, so it knows its own
};
static_assert(std::is_standard_layout_v<PlayerRecord> && sizeof(PlayerRecord) <= TaskWorkSize);

// One step is half a 32-pixel tile, in tenths of a pixel.
constexpr int32_t PlayerStep = 160;
constexpr int32_t PlayerSpeed = 16;

// The player's record, or nullptr for no player.
inline PlayerRecord* PlayerOf(Task* player) {
    return player ? TaskRecord<PlayerRecord>(player) : nullptr;
}

// Procedures of the player task and its draw task.
void PlayerInit(Task* task);
void PlayerUpdate(Task* task);
void PlayerDraw(Task* drawTask);

// What lies ahead of a position (tenths of a pixel) in a direction: 0 free, 1 blocked, 3 a
// breakable block (which also blocks).
int32_t TileProbe(int32_t x, int32_t y, int32_t direction);
