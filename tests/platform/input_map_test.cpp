/*
 * Checks, table by table, how keyboard state, game key codes, controller state and joystick state
 * turn into the pad bit mask. The keyboard rows also check that the one-scancode lookup agrees
 * with the scan over the whole key array.
 */
#include "platform/input_map.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace plat;

TEST(InputMap, KeyboardKeysSetTheirPadBits) {
    // Each row is a scancode and the one bit it alone must give; rows with 0 are keys that set no
    // pad bit at all.
    const struct {
        SDL_Scancode key;
        uint32_t bit;
    } table[] = {
        {SDL_SCANCODE_DOWN, PadDown}, {SDL_SCANCODE_KP_2, PadDown},   {SDL_SCANCODE_LEFT, PadLeft},
        {SDL_SCANCODE_KP_4, PadLeft}, {SDL_SCANCODE_RIGHT, PadRight}, {SDL_SCANCODE_KP_6, PadRight},
        {SDL_SCANCODE_UP, PadUp},     {SDL_SCANCODE_KP_8, PadUp},     {SDL_SCANCODE_Z, PadButton1},
        {SDL_SCANCODE_X, 0},          {SDL_SCANCODE_ESCAPE, 0},       {SDL_SCANCODE_KP_5, 0},
    };
    for (const auto& row : table) {
        // A fresh all-zero state for each row, so only that row's key is down.
        std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
        keys[row.key] = 1;
        EXPECT_EQ(PadBitsFromKeyboard(keys.data(), SDL_NUM_SCANCODES), row.bit) << row.key;
        // The single-scancode lookup must agree with the full-array scan for the same key.
        EXPECT_EQ(PadBitForScancode(row.key), row.bit) << row.key;
    }
    // Cursor up and keypad 8 together give the bit once; a short state array is not overrun.
    std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
    keys[SDL_SCANCODE_UP] = keys[SDL_SCANCODE_KP_8] = keys[SDL_SCANCODE_Z] = 1;
    EXPECT_EQ(PadBitsFromKeyboard(keys.data(), SDL_NUM_SCANCODES), PadUp | PadButton1);
    // Passing SDL_SCANCODE_Z as the length makes the array end before Z, and Up and keypad 8 sit
    // later in SDL's scancode order, so no pressed key is read and the mask is 0.
    EXPECT_EQ(PadBitsFromKeyboard(keys.data(), SDL_SCANCODE_Z), 0u);
}

TEST(InputMap, GameKeyCodesMapToScancodes) {
    EXPECT_EQ(ScancodeForKeyCode(KeyEscape), SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(ScancodeForKeyCode(KeyF2), SDL_SCANCODE_F2);
    // A raw code of 44 maps to Z, and a code outside the map gives -1.
    EXPECT_EQ(ScancodeForKeyCode(44), SDL_SCANCODE_Z);
    EXPECT_EQ(ScancodeForKeyCode(999), -1);
}

TEST(InputMap, ControllerAndJoystickMapping) {
    const struct {
        ControllerState state;
        uint32_t bits;
    } controllers[] = {
        {{}, 0},
        {{.dpadUp = true}, PadUp},
        {{.dpadDown = true, .dpadRight = true}, PadDown | PadRight},
        {{.buttonSouth = true}, PadButton1},
        {{.leftX = StickDeadZone - 1, .leftY = -(StickDeadZone - 1)}, 0},
        {{.leftX = -StickDeadZone}, PadLeft},
        {{.leftX = 32767, .leftY = -32768}, PadRight | PadUp},
        {{.leftY = 32767}, PadDown},
    };
    // One short of StickDeadZone on either axis gives nothing, exactly -StickDeadZone counts as
    // left, and negative Y is up, so the full-deflection row gives right and up.
    for (const auto& row : controllers) EXPECT_EQ(PadBitsFromController(row.state), row.bits);

    const struct {
        JoystickState state;
        uint32_t bits;
    } joysticks[] = {
        {{}, 0},
        {{.hat = SDL_HAT_RIGHTUP}, PadRight | PadUp},
        {{.hat = SDL_HAT_LEFTDOWN}, PadLeft | PadDown},
        {{.axisX = -32768, .axisY = 100}, PadLeft},
        {{.button0 = true}, PadButton1},
    };
    // A hat diagonal sets both of its bits, and an axis Y of 100 sets nothing, leaving only left.
    for (const auto& row : joysticks) EXPECT_EQ(PadBitsFromJoystick(row.state), row.bits);
}

}  // namespace
