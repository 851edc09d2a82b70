// Bitmap text: every letter and number the game shows is drawn from strips of 8x8 cells cut at
// start-up. One character-to-cell table serves the plain and the highlighted sheet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/glyph_sheet.h"

// The text-sheet cell of a byte, or -1 for a byte with no cell (the space among them), which
// draws nothing while the pen still advances.
int GlyphCell(unsigned char c);

// Loads "grp_t/str.png", "grp_t/int.png" and "grp_t/str_b.png" into the game state.
void LoadGlyphSheets();

// centre exactly 1 centres the text on the 320-pixel screen and ignores x; highlight non-zero
// draws from the highlighted sheet.
void DrawGlyphText(int x, int y, const char* text, int centre, int highlight);

// A right-aligned number in a field of `width` cells whose leftmost cell is at x. fill -1: leading
// blanks; fill 1: leading zeros in grey (a number wider than the field is then drawn whole).
// A minus sign goes one cell left of the last cell stepped over.
void DrawGlyphNumber(int x, int y, int width, int value, int fill);

// Bounded printf into buffer; the number of characters written, or -1 on a formatting error.
int FormatText(char* buffer, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
