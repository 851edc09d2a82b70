/*
 * Samples the pad once and marks bits newly down since then.
 */
#include "core/input.h"

#include "platform/platform.h"

void InputUpdate() {
    const uint32_t previous = Input().held;
    Input().held = plat::ReadPadState(InputSelector);
    Input().pressed = Input().held & ~previous;
}
