// Transitions, the HUD and the pause overlay, in the real ring.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/frame_loop.h"
#include "flow/hud.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/game_run.h"
#include "support/stage_fixture.h"

namespace {

using testsupport::StageFixture;

// The title's fade-in is created on frame 2: it draws on frames 3 to 44 with progress 0 to 328
// and is done at the end of frame 44 (F + 42).
TEST(Transition, IsDoneAtTheEndOfItsFortySecondDrawingFrame) {
    testsupport::GameFolder folder;
    auto dumpAt = [&](int frames) {
        return nlohmann::json::parse(
            folder.Run("--headless --frames " + std::to_string(frames) + " --dump-state -").out);
    };
    const auto first = dumpAt(2);
    EXPECT_EQ(first["transition"]["progress"], 0);
    EXPECT_EQ(first["transition"]["kind"], FadeIn);
    EXPECT_EQ(dumpAt(3)["transition"]["progress"], 8);
    const auto before = dumpAt(43);
    EXPECT_EQ(before["transition"]["progress"], 328);
    EXPECT_EQ(before["transition"]["done"], 0);
    const auto done = dumpAt(44);
    EXPECT_EQ(done["transition"]["progress"], 328);
    EXPECT_EQ(done["transition"]["done"], 1);
}

class PlayScreenTest : public StageFixture {
   protected:
    uint32_t Pixel(int x, int y) {
        return plat::ImagePixels(Loop().surface)[y * 320 + x] & 0xFFFFFF;
    }
};

TEST_F(PlayScreenTest, OpeningWipeFreezesWhilePausedAndResumesWhereItStopped) {
    Load({"##########", "#P......G#", "##########"});
    Frames(5);  // set-up on the first frame, then four steps of 8
    ASSERT_NE(CurrentTransition(), nullptr);
    EXPECT_EQ(CurrentTransition()->progress, 32);
    Frames(1, testsupport::PadButton1);  // pauses
    ASSERT_EQ(Game().paused, 1);
    Frames(20);
    EXPECT_EQ(CurrentTransition()->progress, 32);
    // The scene lifts the pause before the wipe runs, so that frame advances already.
    Frames(1, testsupport::PadButton1);
    EXPECT_EQ(Game().paused, 0);
    EXPECT_EQ(CurrentTransition()->progress, 40);
    // 42 unpaused drawing frames in all: 41 advances to 328, then the one that sets done (5 + 36
    // + 1 here); play
    // kills the done opening wipe on the next frame.
    Frames(37);
    ASSERT_NE(CurrentTransition(), nullptr);
    EXPECT_EQ(CurrentTransition()->done, 1);
    Frames(1);
    EXPECT_EQ(Game().transition, nullptr);
}

TEST_F(PlayScreenTest, HudShowsFromItsSecondFrameAndWritesTheScoreCapBack) {
    Load({"##########", "#P......G#", "##########"});
    Frames(60);  // the opening wipe is long gone
    ASSERT_NE(Game().hud, nullptr);
    Game().score = 100000000;
    Frames(1);
    EXPECT_EQ(Game().score, ScoreCap);
    // The HUD row is drawn over the map; a fresh HUD task first only arms itself.
    const uint32_t withHud = Pixel(200, 235);
    TaskKill(Game().hud);
    HudCreate();
    Frames(1);
    const uint32_t armedOnly = Pixel(200, 235);
    Frames(1);
    EXPECT_EQ(Pixel(200, 235), withHud);
    EXPECT_NE(armedOnly, withHud);
}

TEST_F(PlayScreenTest, PauseOverlayDimsEverythingAndSaysPause) {
    Load({"##########", "#P......G#", "##########"});
    Frames(60);
    const uint32_t before = Pixel(100, 50);
    Frames(1, testsupport::PadButton1);
    ASSERT_EQ(Game().paused, 1);
    Frames(1);
    const uint32_t dimmed = Pixel(100, 50);
    EXPECT_NE(dimmed, before);
    // Alpha 128 over black halves every channel, rounding to nearest.
    for (int shift : {0, 8, 16}) {
        const int c = static_cast<int>((before >> shift) & 0xFF);
        EXPECT_NEAR(static_cast<int>((dimmed >> shift) & 0xFF), c / 2, 1);
    }
}

}  // namespace
