#include "flow/game_hooks_install.h"

#include "core/game_hooks.h"
#include "flow/glyph_text.h"

void InstallGameHooks() {
    gameHooks.loadStartUpAssets = LoadGlyphSheets;
    gameHooks.drawText = DrawGlyphText;
    gameHooks.drawNumber = DrawGlyphNumber;
}
