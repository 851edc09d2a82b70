/*
 * Turns device readings into the game's pad bits and key codes by linear search over two fixed
 * tables: one from scancodes to pad bits, one from game key codes to scancodes. Two keys may share
 * a pad bit, so holding both sets it once. Controllers and joysticks read their stick through the
 * same dead zone, then add their d-pad or hat and their first button.
 */
#include "platform/input_map.h"

namespace plat {

namespace {

struct KeyBit {
    Scancode scancode;
    uint32_t bit;
};

// Cursor keys and the numeric keypad's 8, 2, 4, 6 steer; Z is button 1.
constexpr KeyBit padKeys[] = {
    {ScancodeDown, PadDown},    {ScancodeKeypad2, PadDown}, {ScancodeLeft, PadLeft},
    {ScancodeKeypad4, PadLeft}, {ScancodeRight, PadRight},  {ScancodeKeypad6, PadRight},
    {ScancodeUp, PadUp},        {ScancodeKeypad8, PadUp},   {ScancodeZ, PadButton1},
};

struct KeyCodeScancode {
    int keyCode;
    Scancode scancode;
};

// The game's key codes are the classic keyboard scan codes.
constexpr KeyCodeScancode keyCodes[] = {
    {KeyEscape, ScancodeEscape}, {28, ScancodeReturn}, {44, ScancodeZ},     {45, ScancodeX},
    {57, ScancodeSpace},         {59, ScancodeF1},     {KeyF2, ScancodeF2}, {200, ScancodeUp},
    {203, ScancodeLeft},         {205, ScancodeRight}, {208, ScancodeDown},
};

// A reading exactly at StickDeadZone counts as pushed and 11999 as centred, so x = -20000, y = 0
// gives PadLeft only; each axis sets at most one of its two bits.
uint32_t AxisBits(int x, int y) {
    uint32_t bits = 0;
    if (x <= -StickDeadZone) bits |= PadLeft;
    if (x >= StickDeadZone) bits |= PadRight;
    if (y <= -StickDeadZone) bits |= PadUp;
    if (y >= StickDeadZone) bits |= PadDown;
    return bits;
}

}  // namespace

// Each scancode appears at most once in padKeys, so the first match is the only one.
uint32_t PadBitForScancode(int scancode) {
    for (const KeyBit& key : padKeys) {
        if (key.scancode == scancode) return key.bit;
    }
    return 0;
}

uint32_t PadBitsFromKeyboard(const uint8_t* keyState, int keyCount) {
    uint32_t bits = 0;
    for (const KeyBit& key : padKeys) {
        // Scancodes at or past keyCount are skipped, so a short state array is never read past its
        // end.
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

// Stick and d-pad are OR-ed, so stick left with d-pad right gives both PadLeft and PadRight.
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
    if (state.hat & HatUp) bits |= PadUp;
    if (state.hat & HatDown) bits |= PadDown;
    if (state.hat & HatLeft) bits |= PadLeft;
    if (state.hat & HatRight) bits |= PadRight;
    if (state.button0) bits |= PadButton1;
    return bits;
}

}  // namespace plat
