#include "core/input.h"

#include "platform/platform.h"

InputState inputState;

void InputUpdate() {
    const uint32_t previous = inputState.held;
    inputState.held = plat::ReadPadState(InputSelector);
    inputState.pressed = inputState.held & ~previous;
}
