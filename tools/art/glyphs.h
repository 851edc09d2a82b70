// Bitmap glyphs: the cell order of the game's text sheets and the drawing of styled letters.
#pragma once

#include <string>

#include "art_source.h"
#include "png_io.h"

namespace art {

constexpr int TextSheetCells = 59;
constexpr int DigitSheetCells = 12;

// The character drawn in each cell of a text sheet; cell 0 is never selected and holds ' '.
const std::string& TextCellOrder();
// The cell the game selects for a character byte, or -1 when it has none (space included).
int TextCellForChar(unsigned char c);
// The characters of the digit sheet: the ten digits, the minus sign, and an unused blank cell.
const std::string& DigitCellOrder();

// Draws text in a glyph style at the given scale: shadow, outline, then the ink, whose colour
// follows the glyph row. Each glyph takes 8 * scale pixels across. Key pixels stay untouched.
void DrawStyledText(tools::Picture* canvas, const ArtSource& source, const Palette& palette,
                    const GlyphStyle& style, const std::string& text, int x, int y, int scale);

// Builds a one-row strip of 8x8 cells holding the given characters in order; a space or an
// unused cell stays transparent. Fails with the style's position when a glyph is missing.
bool BuildGlyphStrip(const ArtSource& source, const Palette& palette, const GlyphStyle& style,
                     const std::string& cells, const Where& from, tools::Picture* strip,
                     std::string* error);

}  // namespace art
