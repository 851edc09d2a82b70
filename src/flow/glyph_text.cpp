/*
 * Draws bitmap text and numbers from glyph strips loaded once into the game state. GlyphCell maps
 * each byte to a cell index, and DrawGlyphText steps one cell width per byte, drawing from the
 * plain or the highlighted sheet. DrawGlyphNumber uses the separate digit strip and writes from
 * the rightmost cell leftward. LoadGlyphSheets must run before either draw call, which reads the
 * cells it filled. Both draw calls return at once in a rules-only game.
 */
#include "flow/glyph_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"

namespace {

struct SpecialGlyph {
    char c;
    int cell;
};

// Single characters with cells of their own; they take precedence over the two ranges below.
constexpr SpecialGlyph specialGlyphs[] = {
    {'<', 28}, {'>', 29}, {'(', 30}, {')', 31}, {'^', 32}, {';', 33},  {'+', 34},
    {'-', 35}, {'*', 36}, {'/', 37}, {'!', 48}, {'?', 49}, {'&', 50},  {'.', 51},
    {'|', 52}, {'_', 53}, {'#', 54}, {'$', 55}, {'"', 56}, {'\'', 57}, {':', 58},
};

}  // namespace

// Both letter cases share cells 2 to 27 ('A' and 'a' give 2, 'Z' gives 27), and digits take 38 to
// 47. The two ranges at the end only see bytes not caught earlier, such as '@' 64 giving 1, '[' 91
// giving 28 and '~' 126 giving 31.
int GlyphCell(unsigned char c) {
    if (c == ' ') return -1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 2;
    if (c >= 'a' && c <= 'z') return c - 'a' + 2;
    if (c >= '0' && c <= '9') return c - '0' + 38;
    for (const SpecialGlyph& g : specialGlyphs) {
        if (static_cast<unsigned char>(g.c) == c) return g.cell;
    }
    if (c >= 64 && c <= 96) return c - 63;
    if (c >= 97 && c <= 127) return c - 95;
    return -1;
}

void LoadGlyphSheets() {
    plat::LoadImageCells("grp_t/str.png", TextGlyphCount, TextGlyphCount, 1, GlyphCellSize,
                         GlyphCellSize, Game().textGlyphs.cells, 0);
    plat::LoadImageCells("grp_t/int.png", DigitGlyphCount, DigitGlyphCount, 1, GlyphCellSize,
                         GlyphCellSize, Game().digitGlyphs.cells, 0);
    plat::LoadImageCells("grp_t/str_b.png", TextGlyphCount, TextGlyphCount, 1, GlyphCellSize,
                         GlyphCellSize, Game().textGlyphsHighlight.cells, 0);
}

void DrawGlyphText(int x, int y, const char* text, int centre, int highlight) {
    if (plat::RulesOnly()) return;
    const GlyphSheet& sheet = highlight != 0 ? Game().textGlyphsHighlight : Game().textGlyphs;
    const size_t n = std::strlen(text);
    // With 8-pixel cells, "pause" (5 bytes) gives x = 160 - 20 = 140. The halving is integer
    // division, so an odd length lands 4 pixels left of true centre.
    if (centre == 1) x = 160 - static_cast<int>(n * GlyphCellSize / 2);
    // Full brightness is set before drawing and again after, so text never inherits a tint and
    // leaves none behind.
    plat::SetDrawBrightness(255, 255, 255);
    for (size_t i = 0; i < n; ++i) {
        const int cell = GlyphCell(static_cast<unsigned char>(text[i]));
        if (cell >= 0) {
            plat::DrawImage(x + static_cast<int>(i) * GlyphCellSize, y, sheet.cells[cell],
                            plat::DrawTransparent);
        }
    }
    plat::SetDrawBrightness(255, 255, 255);
}

void DrawGlyphNumber(int x, int y, int width, int value, int fill) {
    if (plat::RulesOnly()) return;
    const int32_t* digits = Game().digitGlyphs.cells;
    // The magnitude as unsigned, so the most negative value has one too.
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const bool negative = value < 0;
    // The pen starts at the field's rightmost cell, x + 8 * (width - 1), and moves left one cell
    // per digit.
    int cursor = x + GlyphCellSize * (width - 1);
    int done = 0;
    // Every significant digit is drawn here, at least one, so 0 shows "0", even past the field's
    // left edge. Then brightness drops to half, so the zeros padding the rest of the field come
    // out grey. For example, 42 in width 4 draws a bright 2 and 4, then two grey 0s.
    if (fill == 1) {
        do {
            plat::DrawImage(cursor, y, digits[m % 10], plat::DrawTransparent);
            m /= 10;
            cursor -= GlyphCellSize;
            ++done;
        } while (m != 0);
        plat::SetDrawBrightness(128, 128, 128);
    }
    // For fill -1, cells whose remaining magnitude is 0 (but not the first cell) are skipped while
    // the pen still moves. So 42 in width 3 draws 2, 4 and one blank. Any other fill value draws
    // those cells as 0.
    for (; done < width; ++done) {
        if (!(fill == -1 && m == 0 && done > 0))
            plat::DrawImage(cursor, y, digits[m % 10], plat::DrawTransparent);
        m /= 10;
        cursor -= GlyphCellSize;
    }
    plat::SetDrawBrightness(255, 255, 255);
    // The pen now sits one cell left of the last cell stepped over. With width 3 and value -5 at
    // fill -1, that is x - 8, left of the two blanks.
    if (negative) plat::DrawImage(cursor, y, digits[DigitMinusCell], plat::DrawTransparent);
}

int FormatText(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // This passes on vsnprintf's result, which is the length the whole text needed. A value of at
    // least capacity means the text was cut, and a negative value means a formatting error.
    const int written = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    return written;
}
