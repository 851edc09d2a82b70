// How keys and controllers become the game's pad bits and key codes. Pure functions over plain
// numbers (scancodes, button states, axis values), so the mapping can be tested as a table and
// needs no device library.
#pragma once

#include <cstdint>

namespace plat {

// Pad bits.
constexpr uint32_t PadDown = 0x1;
constexpr uint32_t PadLeft = 0x2;
constexpr uint32_t PadRight = 0x4;
constexpr uint32_t PadUp = 0x8;
constexpr uint32_t PadButton1 = 0x10;

// Game key codes (keyboard scan codes as the game knows them).
constexpr int KeyEscape = 1;
constexpr int KeyF2 = 60;

// Key positions as USB keyboard usage numbers, which are also SDL's scancodes (the SDL back end
// checks that they agree) and what the page translates the browser's key names into.
enum Scancode : int {
    ScancodeG = 10,
    ScancodeP = 19,
    ScancodeQ = 20,
    ScancodeX = 27,
    ScancodeZ = 29,
    Scancode1 = 30,
    Scancode2 = 31,
    Scancode4 = 33,
    Scancode8 = 37,
    ScancodeReturn = 40,
    ScancodeEscape = 41,
    ScancodeSpace = 44,
    ScancodeMinus = 45,
    ScancodeEquals = 46,  // the key that holds '+' on a US layout
    ScancodeF1 = 58,
    ScancodeF2 = 59,
    ScancodeHome = 74,
    ScancodeEnd = 77,
    ScancodeRight = 79,
    ScancodeLeft = 80,
    ScancodeDown = 81,
    ScancodeUp = 82,
    ScancodeKeypadMinus = 86,
    ScancodeKeypadPlus = 87,
    ScancodeKeypad2 = 90,
    ScancodeKeypad4 = 92,
    ScancodeKeypad6 = 94,
    ScancodeKeypad8 = 96,
};

// A joystick hat's bits, as SDL reports them.
constexpr int HatUp = 0x1;
constexpr int HatRight = 0x2;
constexpr int HatDown = 0x4;
constexpr int HatLeft = 0x8;

// Stick positions within this distance of the centre count as centred.
constexpr int StickDeadZone = 12000;

// The pad bit a keyboard scancode sets, or 0.
uint32_t PadBitForScancode(int scancode);
// All pad bits set by a keyboard state array indexed by scancode.
uint32_t PadBitsFromKeyboard(const uint8_t* keyState, int keyCount);
// The scancode of a game key code, or -1 for a key the game does not know.
int ScancodeForKeyCode(int keyCode);

// A game controller: d-pad buttons, the south (A) button and the left stick.
struct ControllerState {
    bool dpadUp = false, dpadDown = false, dpadLeft = false, dpadRight = false;
    bool buttonSouth = false;
    int leftX = 0, leftY = 0;  // -32768..32767, y grows downwards
};
uint32_t PadBitsFromController(const ControllerState& state);

// A plain joystick: its first hat (the Hat bits above), its first two
// axes and its first button.
struct JoystickState {
    int hat = 0;
    int axisX = 0, axisY = 0;
    bool button0 = false;
};
uint32_t PadBitsFromJoystick(const JoystickState& state);

}  // namespace plat
