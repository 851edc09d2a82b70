// The cells of the bitmap-text sheets, cut once at start-up and kept in the game state: the plain
// and highlighted letter sheets share one layout, the digits have a sheet of their own.
#pragma once

#include <cstdint>

constexpr int GlyphCellSize = 8;
constexpr int TextGlyphCount = 59;
constexpr int DigitGlyphCount = 12;
constexpr int DigitMinusCell = 10;

struct GlyphSheet {
    int32_t cells[TextGlyphCount];
};
struct DigitSheet {
    int32_t cells[DigitGlyphCount];
};
