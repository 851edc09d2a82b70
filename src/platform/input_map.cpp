#include "platform/input_map.h"

#include <SDL.h>

namespace plat {

namespace {

struct KeyBit {
    SDL_Scancode scancode;
    uint32_t bit;
};

// Cursor keys and the numeric keypad's 8, 2, 4, 6 steer; Z is button 1.
constexpr KeyBit padKeys[] = {
    {SDL_SCANCODE_DOWN, PadDown},   {SDL_SCANCODE_KP_2, PadDown},
    {SDL_SCANCODE_LEFT, PadLeft},   {SDL_SCANCODE_KP_4, PadLeft},
    {SDL_SCANCODE_RIGHT, PadRight}, {SDL_SCANCODE_KP_6, PadRight},
    {SDL_SCANCODE_UP, PadUp},       {SDL_SCANCODE_KP_8, PadUp},
    {SDL_SCANCODE_Z, PadButton1},
};

struct KeyCodeScancode {
    int keyCode;
    SDL_Scancode scancode;
};

// The game's key codes are the classic keyboard scan codes.
constexpr KeyCodeScancode keyCodes[] = {
    {KeyEscape, SDL_SCANCODE_ESCAPE}, {28, SDL_SCANCODE_RETURN}, {44, SDL_SCANCODE_Z},
    {45, SDL_SCANCODE_X},             {57, SDL_SCANCODE_SPACE},  {59, SDL_SCANCODE_F1},
    {KeyF2, SDL_SCANCODE_F2},         {200, SDL_SCANCODE_UP},    {203, SDL_SCANCODE_LEFT},
    {205, SDL_SCANCODE_RIGHT},        {208, SDL_SCANCODE_DOWN},
};

uint32_t AxisBits(int x, int y) {
    uint32_t bits = 0;
    if (x <= -StickDeadZone) bits |= PadLeft;
    if (x >= StickDeadZone) bits |= PadRight;
    if (y <= -StickDeadZone) bits |= PadUp;
    if (y >= StickDeadZone) bits |= PadDown;
    return bits;
}

}  // namespace

uint32_t PadBitForScancode(int scancode) {
    for (const KeyBit& key : padKeys) {
        if (key.scancode == scancode) return key.bit;
    }
    return 0;
}

uint32_t PadBitsFromKeyboard(const uint8_t* keyState, int keyCount) {
    uint32_t bits = 0;
    for (const KeyBit& key : padKeys) {
        if (key.scancode < keyCount && keyState[key.scancode]) bits |= key.bit;
    }
    return bits;
}

int ScancodeForKeyCode(int keyCode) {
    for (const KeyCodeScancode& key : keyCodes) {
        if (key.keyCode == keyCode) return key.scancode;
    }
    return -1;
}

uint32_t PadBitsFromController(const ControllerState& state) {
    uint32_t bits = AxisBits(state.leftX, state.leftY);
    if (state.dpadUp) bits |= PadUp;
    if (state.dpadDown) bits |= PadDown;
    if (state.dpadLeft) bits |= PadLeft;
    if (state.dpadRight) bits |= PadRight;
    if (state.buttonSouth) bits |= PadButton1;
    return bits;
}

uint32_t PadBitsFromJoystick(const JoystickState& state) {
    uint32_t bits = AxisBits(state.axisX, state.axisY);
    if (state.hat & SDL_HAT_UP) bits |= PadUp;
    if (state.hat & SDL_HAT_DOWN) bits |= PadDown;
    if (state.hat & SDL_HAT_LEFT) bits |= PadLeft;
    if (state.hat & SDL_HAT_RIGHT) bits |= PadRight;
    if (state.button0) bits |= PadButton1;
    return bits;
}

}  // namespace plat
