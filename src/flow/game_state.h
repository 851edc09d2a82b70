// GameState: the game-wide variables that scenes, the stage loader and the actors share. Plain
// static storage, zero at program start, with no behaviour of its own.
#pragma once

#include <cstdint>

#include "flow/glyph_text.h"

struct GameState {
    // The glyph sheets, loaded at start-up.
    GlyphSheet textGlyphs;
    GlyphSheet textGlyphsHighlight;
    DigitSheet digitGlyphs;
};

extern GameState game;
