// Internal to the stage scenes: the small things every one of them does.
#pragma once

#include <cstdint>

#include "core/input.h"
#include "state/game_state.h"

namespace scenes {

// Samples the input and keeps the copies the menus and the player read.
inline void TakeInput() {
    InputUpdate();
    Game().inputHeld = Input().held;
    Game().inputPressed = Input().pressed;
}

inline bool Pressed(LogicalButton button) {
    return (Game().inputPressed & Game().buttonMasks[button]) != 0;
}
inline bool Button1Pressed() {
    return Pressed(Button1);
}

// The two-item menus of the title and the game over: up and down step the selection (0 or 1),
// wrapping; both on one frame leave it where it was.
void StepMenu(int32_t* selection);

// A centred line from the plain sheet.
void Centred(int y, const char* text);

// The dimmed panel behind results.
void DimPanel(int x1, int y1, int x2, int y2);

}  // namespace scenes
