// Internal to the web back end: the browser's physical keys (KeyboardEvent.code) as the game's
// pad bits and key codes, the page's counterpart of the scancode tables in input_map.cpp.
#pragma once

#include <cstdint>
#include <span>

namespace plat::detail {

struct WebPadKey {
    const char* code;  // KeyboardEvent.code: the key's place on the keyboard, whatever its layout
    uint32_t bit;
};

struct WebGameKey {
    int keyCode;  // the game's key code (input_map.h)
    const char* code;
};

// Cursor keys and the numeric keypad's 8, 2, 4, 6 steer; Z is button 1.
std::span<const WebPadKey> WebPadKeys();
// Every key the game can ask for by key code (Escape and F2 among them).
std::span<const WebGameKey> WebGameKeys();
// The KeyboardEvent.code of a game key code, or nullptr for a key the game does not know.
const char* WebCodeForKeyCode(int keyCode);

}  // namespace plat::detail
