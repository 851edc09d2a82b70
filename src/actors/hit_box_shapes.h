// Where each kind of actor can be touched: its hit box on its 32x32-pixel sprite, in tenths of a
// pixel from the sprite's top-left corner. The actors set their boxes from this table and the
// stage tools test their walks against it, so the two can never disagree.
#pragma once

#include <cstdint>

struct HitBoxShape {
    int32_t offsetX;
    int32_t offsetY;
    int32_t width;  // the box covers offsetX .. offsetX + width, both ends included
    int32_t height;
};

// The player and every enemy kind: the central 16x16 pixels.
constexpr HitBoxShape PlayerBoxShape{80, 80, 160, 160};
constexpr HitBoxShape EnemyBoxShape{80, 80, 160, 160};
// Collectibles, pickaxes and treasures: all but a 4-pixel border, so they are easy to take.
constexpr HitBoxShape ItemBoxShape{40, 40, 240, 240};
// The goal: the central 14x14 pixels, so the player has to walk well into it.
constexpr HitBoxShape GoalBoxShape{90, 90, 140, 140};
