/*
 * The small drawing and menu steps the stage scenes share: a centred line of glyph text, a dimmed
 * black panel that is skipped with the rules-only back end, and two-item menu stepping.
 */
#include "flow/stage_scenes_common.h"

#include "flow/glyph_text.h"
#include "platform/platform.h"
#include "platform/rules_only.h"

namespace scenes {

void Centred(int y, const char* text) {
    DrawGlyphText(0, y, text, 1, 0);
}

void DimPanel(int x1, int y1, int x2, int y2) {
    if (plat::RulesOnly()) return;
    // Half-transparent black; the blend is set back to none and 255 afterwards so that later
    // drawing is not dimmed.
    plat::SetBlendMode(plat::BlendAlpha, 128);
    plat::DrawBox(x1, y1, x2, y2, plat::MakeColour(0, 0, 0), plat::BoxFilled);
    plat::SetBlendMode(plat::BlendNone, 255);
}

void StepMenu(int32_t* selection) {
    if (Pressed(ButtonUp)) --*selection;
    if (Pressed(ButtonDown)) ++*selection;
    // Up from 0 goes to -1 and wraps to 1; down from 1 goes to 2 and wraps to 0.
    if (*selection > 1) {
        *selection = 0;
    } else if (*selection < 0) {
        *selection = 1;
    }
}

}  // namespace scenes
