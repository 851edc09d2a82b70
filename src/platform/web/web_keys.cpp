/*
 * Maps the browser's KeyboardEvent.code names to the game's pad bits and key codes. Two fixed
 * tables are handed out as spans for the back end to poll each sample, and a linear search turns a
 * game key code back into its browser code.
 */
#include "platform/web/web_keys.h"

#include "platform/input_map.h"

namespace plat::detail {

namespace {

// Several physical keys may carry the same bit; keys held together are ORed into one pad value, so
// holding ArrowUp and Numpad8 still gives PadUp once.
constexpr WebPadKey padKeys[] = {
    {"ArrowDown", PadDown}, {"Numpad2", PadDown},     {"ArrowLeft", PadLeft},
    {"Numpad4", PadLeft},   {"ArrowRight", PadRight}, {"Numpad6", PadRight},
    {"ArrowUp", PadUp},     {"Numpad8", PadUp},       {"KeyZ", PadButton1},
};

// The same keys as the desktop's table of game key codes.
constexpr WebGameKey gameKeys[] = {
    {KeyEscape, "Escape"}, {28, "Enter"},       {44, "KeyZ"},       {45, "KeyX"},
    {57, "Space"},         {59, "F1"},          {KeyF2, "F2"},      {200, "ArrowUp"},
    {203, "ArrowLeft"},    {205, "ArrowRight"}, {208, "ArrowDown"},
};

}  // namespace

std::span<const WebPadKey> WebPadKeys() {
    return padKeys;
}
std::span<const WebGameKey> WebGameKeys() {
    return gameKeys;
}

// The first entry with a matching key code wins; an unknown code gives nullptr, which LiveKeyDown
// reads as not held.
const char* WebCodeForKeyCode(int keyCode) {
    for (const WebGameKey& key : gameKeys) {
        if (key.keyCode == keyCode) return key.code;
    }
    return nullptr;
}

}  // namespace plat::detail
