// The stage scenes' timings and bookkeeping, run through the real ring on a small stage.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "actors/player.h"
#include "core/frame_loop.h"
#include "host/save_data.h"
#include "state/game_state.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "support/stage_fixture.h"

namespace {

using testsupport::PadButton1;
using testsupport::PadDown;

class StageScenesTest : public testsupport::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        saveData = {};
        Load({"##########",
              "#P.*....G#",
              "##########"});
        Frames(1);
    }
    // Enters a scene the way the player's hand-offs do: a cleared record, the stage removed.
    void Enter(TaskProc scene) {
        SceneRecordClear(frameLoop.sceneTask);
        frameLoop.sceneTask->proc = scene;
        StageReset(1);
    }
    TaskProc Scene() const { return frameLoop.sceneTask->proc; }
    SceneRecord* Record() const { return SceneRecordOf(frameLoop.sceneTask); }
    // Anything but black on the surface.
    bool SomethingDrawn() const {
        const uint32_t* pixels = plat::ImagePixels(frameLoop.surface);
        for (int i = 0; i < 320 * 240; ++i) {
            if (pixels[i] & 0xFFFFFF) return true;
        }
        return false;
    }
};

TEST_F(StageScenesTest, StageClearBlackFor62RunsThenResultsAndButtonFromThe152ndRun) {
    game.stage = 3;
    game.stageTime = 123;
    game.score = 1000;
    game.clearCombo = 0;
    saveData.furthestStage = 2;
    saveData.screenSize = 7;
    saveData.showFps = 2;
    Enter(StageClearEnter);
    Frames(1);  // the bookkeeping run
    EXPECT_EQ(ClearTimeBonus(Record()), 1230);
    EXPECT_EQ(game.score, 2230);
    EXPECT_EQ(saveData.hiscore, 2230);
    EXPECT_EQ(game.clearCombo, 1);
    EXPECT_EQ(game.hud, nullptr);
    // The save holds the new furthest stage and high score and the display settings unchanged.
    std::ifstream in("data.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8, 2230);
    EXPECT_EQ(bytes[12], 7);
    EXPECT_EQ(bytes[16], 2);

    Frames(60);  // runs 2 to 61: still black, still entering
    EXPECT_EQ(Scene(), StageClearEnter);
    EXPECT_FALSE(SomethingDrawn());
    Frames(1);  // run 62: the jingle starts and the results follow
    EXPECT_EQ(Scene(), StageClearRun);
    EXPECT_FALSE(SomethingDrawn());
    ASSERT_FALSE(SoundsPlayed().empty());
    EXPECT_EQ(SoundsPlayed().back().sound, SoundStageClear);
    Frames(1);  // run 63: the results
    EXPECT_TRUE(SomethingDrawn());
    Frames(87);  // up to run 150
    Frames(1, PadButton1);  // run 151: before the prompt, ignored
    EXPECT_EQ(Scene(), StageClearRun);
    Frames(1);
    Frames(1, PadButton1);  // run 153 (accepted from run 152 on)
    EXPECT_EQ(Scene(), StageClearLeave);
    Frames(1);
    EXPECT_EQ(game.stage, 4);
    EXPECT_EQ(Scene(), SceneRoute);
}

TEST_F(StageScenesTest, ThirdClearGivesALifeCappedAt99AndTheScoreIsCapped) {
    game.clearCombo = 2;
    game.lives = 99;
    game.score = 99999990 - 1000;
    game.stageTime = 300;
    game.stage = 15;
    saveData.furthestStage = 9;
    Enter(StageClearEnter);
    Frames(1);
    EXPECT_EQ(game.clearCombo, 0);
    EXPECT_EQ(game.lives, 99);
    EXPECT_EQ(ClearExtraLife(Record()), 1);
    EXPECT_EQ(game.score, 99999990);
    EXPECT_EQ(saveData.hiscore, 99999990);
    EXPECT_EQ(saveData.furthestStage, 15);
    // After stage 15 the ending follows instead of a sixteenth stage.
    Frames(61 + 89);
    Frames(1, PadButton1);
    Frames(1);
    EXPECT_EQ(Scene(), EndingEnter);
    EXPECT_EQ(game.stage, 15);
}

TEST_F(StageScenesTest, TimeOutKillsThePlayerAfterThirtyUnpausedFrames) {
    Frames(5);
    game.stageTime = 1;
    game.timeTick = 0;
    Frames(29);
    EXPECT_EQ(Player()->state, Playing);
    Frames(1);
    EXPECT_EQ(game.stageTime, 0);
    EXPECT_EQ(Player()->state, Dying);
    const auto played = SoundsPlayed();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().sound, SoundMiss);
}

TEST_F(StageScenesTest, TheRunThatTogglesThePauseDoesNotCountAndNothingTogglesWhileDying) {
    Frames(5);
    const int32_t tick = game.timeTick;
    Frames(1, PadButton1);
    EXPECT_EQ(game.paused, 1);
    EXPECT_EQ(game.timeTick, tick);
    Frames(10);
    EXPECT_EQ(game.timeTick, tick);
    Frames(1, PadButton1);
    EXPECT_EQ(game.paused, 0);
    EXPECT_EQ(game.timeTick, tick);
    Player()->state = Dying;
    Frames(1, PadButton1);
    EXPECT_EQ(game.paused, 0);
}

TEST_F(StageScenesTest, GameOverWaits62RunsThenContinueRestartsTheStage) {
    game.stage = 9;
    game.lives = -1;
    game.score = 4321;
    game.clearCombo = 2;
    game.pickaxes = 2;
    Enter(SceneRoute);
    Frames(1);
    EXPECT_EQ(Scene(), GameOverEnter);
    Frames(62);  // black, then the fade-in is created on the 62nd run
    EXPECT_FALSE(SomethingDrawn());
    EXPECT_EQ(Scene(), GameOverRun);
    Frames(42);
    Frames(1, PadButton1);  // the fade-in is found done on this run: "continue" is accepted
    ASSERT_NE(CurrentTransition(), nullptr);
    EXPECT_EQ(CurrentTransition()->kind, FadeOut);
    Frames(44);
    EXPECT_EQ(Scene(), SceneRoute);
    EXPECT_EQ(game.lives, 3);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.clearCombo, 0);
    EXPECT_EQ(game.stage, 9);
}

TEST_F(StageScenesTest, GameEndOnTheGameOverScreenReturnsToTheTitle) {
    game.lives = -1;
    Enter(SceneRoute);
    Frames(1 + 62 + 42);
    Frames(1, PadDown);
    Frames(1, PadButton1);
    Frames(44);
    EXPECT_EQ(Scene(), TitleEnter);
    EXPECT_EQ(game.stage, 1);
    EXPECT_EQ(game.lives, 3);
}

TEST_F(StageScenesTest, EndingPromptAcceptsButtonOneOnce) {
    game.score = 98250;
    SceneRecordClear(frameLoop.sceneTask);
    Enter(EndingEnter);
    Frames(62);  // 61 black runs, then the fade-in and the jingle
    EXPECT_EQ(Scene(), EndingRun);
    EXPECT_EQ(SoundsPlayed().back().sound, SoundGameClear);
    // The counter steps by two: the prompt shows from the 191st run.
    Frames(189);
    Frames(1, PadButton1);  // run 190: no prompt yet
    EXPECT_EQ(EndingExitRequested(Record()), 0);
    Frames(1);
    Frames(1, PadButton1);  // run 192
    EXPECT_EQ(EndingExitRequested(Record()), 1);
    ASSERT_NE(CurrentTransition(), nullptr);
    Task* fade = game.transition;
    Frames(1);
    Frames(1, PadButton1);  // a second press changes nothing
    EXPECT_EQ(game.transition, fade);
    // Done 42 frames after run 192, found on the 43rd (EndingLeave next), title on the 44th.
    Frames(42);
    EXPECT_EQ(Scene(), TitleEnter);
}

}  // namespace
