// The heads-up display on the bottom row during play, and the pause overlay.
#pragma once

#include <cstdint>

#include "core/task.h"

struct HudRecord {
    int32_t started;  // the first run only arms the HUD, so it shows from the stage's second frame
};

constexpr int32_t ScoreCap = 99999990;

// Creates the HUD task and stores it in game.hud (nullptr when the pool is full).
Task* HudCreate();
void HudRun(Task* task);
void PauseOverlayRun(Task* task);
