// The player: walks the tile grid in half-tile steps, one at a time, chosen from the held
// direction buttons whenever it stands still; breaks blocks with pickaxes; dies on hazards and
// enemies; takes what it touches; clears the stage at the open goal. Death and clear each run a
// held pose and then report that the sequence is over; the play scene closes the screen and hands
// over to the next scene.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "world/tile_rules.h"

enum PlayerState : int32_t { Playing = 0, Dying = 1, Clearing = 2 };

struct PlayerRecord {
    Actor actor;
    Direction direction;  // the direction last tried
    int32_t stepToggle;   // flips at the end of every step
    HitBox box;           // Game().playerBox refers to it
    PlayerState state;
    int32_t sequenceTimer;  // updates counted since Dying or Clearing began
    // Set once the dying or clearing pose has been held for its time; it stays set. The play
    // scene reads it in the same frame, after the player.
    bool sequenceOver;
};
static_assert(std::is_standard_layout_v<PlayerRecord> && sizeof(PlayerRecord) <= TaskWorkSize);

constexpr int32_t PlayerSpeed = 16;
// Updates held in the dying or clearing pose before the sequence is over.
constexpr int32_t PlayerSequenceHold = 60;

// The player's record, or nullptr for no player.
inline PlayerRecord* PlayerOf(Task* player) {
    return player ? TaskRecord<PlayerRecord>(player) : nullptr;
}

// Procedures of the player task and its draw task.
void PlayerInit(Task* task);
void PlayerUpdate(Task* task);
void PlayerDraw(Task* drawTask);

// Starts the dying or the clearing sequence: the music stops at once and the outcome's jingle
// plays over the held pose. The one way a life is lost, whether by hazard, enemy or time-out.
void PlayerEnterSequence(PlayerRecord* player, PlayerState state);

// What lies ahead of a position (tenths of a pixel) on the current map in a direction; blocked
// without a map.
ProbeResult TileProbe(int32_t x, int32_t y, int32_t direction);
