#include "flow/race_overlay.h"

#include <cstring>
#include <string>

#include "actors/anim_set.h"
#include "flow/glyph_text.h"
#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"

namespace {

constexpr int CornerRight = SurfaceWidth;
constexpr int CornerTop = 0;
constexpr int BannerY = 24;
constexpr int TotalsY = 200;
constexpr size_t CornerNameCells = 16;  // the longest name shown; the rest is cut

void DrawRightAligned(int y, const std::string& text) {
    const int width = static_cast<int>(text.size()) * GlyphCellSize;
    DrawGlyphText(CornerRight - width, y, text.c_str(), 0, 0);
}

// A difference with its sign always shown: "+0" when level.
std::string SignedNumber(int64_t value) {
    return (value >= 0 ? "+" : "") + std::to_string(value);
}

bool PlayerOnStage(const Race& race) {
    const RacePhase phase = CurrentRacePhase();
    return phase.scene == RaceScene::Play && phase.stage == race.stage;
}

void DrawGhost(const Race& race) {
    if (!race.look.shown || !race.ghostPlaying || !race.pose.onMap || !PlayerOnStage(race)) {
        return;
    }
    if (Game().animSets == nullptr) return;
    const AnimState pose{race.pose.animIndex, race.pose.frame, 0};
    const int strength = race.look.opacityPercent * 255 / 100;
    plat::SetBlendMode(plat::BlendAlpha, strength);
    plat::SetDrawBrightness(GhostTintRed, GhostTintGreen, GhostTintBlue);
    AnimDraw(&Game().animSets[0], &pose, race.pose.x, race.pose.y);
    plat::SetDrawBrightness(255, 255, 255);
    plat::SetBlendMode(plat::BlendNone, 255);
}

// The ghost's name and score, and below them the player's score against it ("+0" when level).
void DrawCorner(const Race& race) {
    const std::string name = race.ghostName.substr(0, CornerNameCells);
    if (race.stage == 0) {
        DrawRightAligned(CornerTop, name + " " + std::to_string(race.ghostFinalScore));
        return;
    }
    if (!race.ghostHasStage) {
        DrawRightAligned(CornerTop, name);
        DrawRightAligned(CornerTop + GlyphCellSize, "no stage " + std::to_string(race.stage));
        return;
    }
    DrawRightAligned(CornerTop, name + " " + std::to_string(race.ghostScore));
    DrawRightAligned(CornerTop + GlyphCellSize,
                     SignedNumber(static_cast<int64_t>(Game().score) - race.ghostScore));
}

// Once the player's game is over (its game over or its end screen): the time over every stage
// both cleared, and the score against the ghost's final one.
void DrawTotals(const Race& race) {
    if (race.stage == 0 || CurrentRacePhase().scene != RaceScene::Elsewhere) return;
    int64_t gap = 0;
    bool any = false;
    for (size_t stage = 1; stage < race.gapKnown.size(); ++stage) {
        if (!race.gapKnown[stage]) continue;
        gap += race.gapPasses[stage];
        any = true;
    }
    const std::string time = any ? "time " + GapText(gap) + "  " : "";
    const std::string line =
        time + "score " + SignedNumber(static_cast<int64_t>(Game().score) - race.ghostFinalScore);
    DrawGlyphText(0, TotalsY, line.c_str(), 1, 0);
}

}  // namespace

void DrawRaceOverlay(const Race& race) {
    if (plat::RulesOnly()) return;
    DrawGhost(race);
    DrawCorner(race);
    if (Loop().passesRun < race.bannerUntilPass) {
        DrawGlyphText(0, BannerY, race.banner.c_str(), 1, 1);
    }
    DrawTotals(race);
}
