#include "flow/hud.h"

#include "flow/glyph_text.h"
#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"

namespace {

struct HudElement {
    int32_t iconX, iconWidth;  // source region in the icon strip, 8 pixels high at y 0
    int32_t x;                 // where the icon goes
    int32_t GameState::*value;
    int32_t numberX;
    int32_t width;  // in cells
};

constexpr int32_t HudY = 232;

constexpr HudElement hudElements[] = {
    {56, 24, 20, &GameState::stage, 44, 2},
    {8, 8, 68, &GameState::stageTime, 76, 3},
    {0, 8, 108, &GameState::collectiblesLeft, 116, 2},
    {24, 8, 140, &GameState::pickaxes, 148, 1},
    {32, 24, 172, &GameState::score, 196, 8},
    {16, 8, 268, &GameState::lives, 276, 2},
};

}  // namespace

Task* HudCreate() {
    Game().hud = TaskCreate(HudRun, TaskPriority::Hud);
    return Game().hud;
}

void HudRun(Task* task) {
    HudRecord* hud = TaskRecord<HudRecord>(task);
    if (hud->started == 0) {
        hud->started = 1;
        return;
    }
    // The cap is written back, not only shown, so a game that draws nothing caps the score too.
    // Nothing the HUD draws before the score reads it.
    if (Game().score > ScoreCap) Game().score = ScoreCap;
    if (plat::RulesOnly()) return;
    for (const HudElement& e : hudElements) {
        plat::DrawImageRegion(e.x, HudY, e.iconX, 0, e.iconWidth, 8, Game().iconsImage,
                              plat::DrawTransparent, plat::NoFlip, plat::NoFlip);
        DrawGlyphNumber(e.numberX, HudY, e.width, Game().*e.value, -1);
    }
}

void PauseOverlayRun(Task*) {
    if (Game().paused != Paused || plat::RulesOnly()) return;
    plat::SetBlendMode(plat::BlendAlpha, 128);
    plat::DrawBox(0, 0, 320, 240, plat::MakeColour(0, 0, 0), plat::BoxFilled);
    plat::SetBlendMode(plat::BlendNone, 255);
    DrawGlyphText(0, 80, "pause", 1, 0);
}
