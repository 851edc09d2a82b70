// The game reads its controls as one mask of pad bits (keyboard and first controller merged).
// InputUpdate samples it once per run of a scene that takes input and derives which bits went
// down since the previous sample.
#pragma once

#include <cstdint>

struct InputState {
    uint32_t held;     // bits set in the latest sample
    uint32_t pressed;  // bits set in the latest sample and clear in the one before
};

// The running session's input (core/core_session.h), written only by InputUpdate.
extern thread_local constinit InputState* currentInput;
inline InputState& Input() {
    return *currentInput;
}

// The logical buttons Up, Down, Left, Right, Button1, then the single bits of buttons 5 to 15.
constexpr uint32_t defaultButtonMasks[16] = {0x8,    0x1,    0x2,    0x4,   0x10,  0x20,
                                             0x40,   0x80,   0x100,  0x200, 0x400, 0x800,
                                             0x1000, 0x2000, 0x4000, 0x8000};

// The keyboard (0x1000) together with the first controller (0x1).
constexpr int InputSelector = 0x1001;

void InputUpdate();
