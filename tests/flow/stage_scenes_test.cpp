// The stage scenes' timings and bookkeeping, run through the real ring on a small stage.
#include "flow/stage_scenes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "actors/player.h"
#include "core/frame_loop.h"
#include "flow/scene.h"
#include "flow/title.h"
#include "flow/transition.h"
#include "host/save_data.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

using testsupport::PadButton1;
using testsupport::PadDown;

class StageScenesTest : public testsupport::StageFixture {
   protected:
    void SetUp() override {
        StageFixture::SetUp();
        SaveInUse() = {};
        Load({"##########", "#P.*....G#", "##########"});
        Frames(1);
    }
    // Enters a scene the way the player's hand-offs do: a cleared record, the stage removed.
    void Enter(TaskProc scene) {
        SceneRecordClear(Loop().sceneTask);
        Loop().sceneTask->proc = scene;
        StageReset(StageResetKind::RemoveOnly);
    }
    TaskProc Scene() const { return Loop().sceneTask->proc; }
    StageClearRecord* ClearRecord() const {
        return SceneRecordOf<StageClearRecord>(Loop().sceneTask);
    }
    // Anything but black on the surface.
    bool SomethingDrawn() const {
        const uint32_t* pixels = plat::ImagePixels(Loop().surface);
        for (int i = 0; i < 320 * 240; ++i) {
            if (pixels[i] & 0xFFFFFF) return true;
        }
        return false;
    }
};

TEST_F(StageScenesTest, StageClearAddsTheTimeBonusAndSavesProgressKeepingTheDisplaySettings) {
    Game().stage = 3;
    Game().stageTime = 123;
    Game().score = 1000;
    Game().clearCombo = 0;
    SaveInUse().furthestStage = 2;
    SaveInUse().screenSize = 7;
    SaveInUse().showFps = 2;
    Enter(StageClearEnter);
    Frames(1);  // the bookkeeping run
    EXPECT_EQ(ClearRecord()->timeBonus, 1230);
    EXPECT_EQ(Game().score, 2230);
    EXPECT_EQ(SaveInUse().hiscore, 2230);
    EXPECT_EQ(Game().clearCombo, 1);
    EXPECT_EQ(Game().hud, nullptr);
    // The file, read back the way the game reads it: the new furthest stage and high score, the
    // display settings as they were.
    std::ifstream in("data.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), SaveDataFileSize);
    SaveData saved{};
    SaveDataDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &saved);
    EXPECT_EQ(saved.furthestStage, 4);
    EXPECT_EQ(saved.hiscore, 2230);
    EXPECT_EQ(saved.fullScreen, 0);
    EXPECT_EQ(saved.screenSize, 7);
    EXPECT_EQ(saved.showFps, 2);
}

TEST_F(StageScenesTest, StageClearStaysBlackFor62RunsWithTheJingleAtTheLast) {
    Enter(StageClearEnter);
    int blackRuns = 0;
    bool drawn = false;
    while (Scene() == StageClearEnter && blackRuns < 1000) {
        Frames(1);
        ++blackRuns;
        drawn |= SomethingDrawn();
    }
    EXPECT_EQ(blackRuns, 62);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(Scene(), StageClearRun);
    ASSERT_FALSE(SoundsPlayed().empty());
    EXPECT_EQ(SoundsPlayed().back().sound, SoundStageClear);
    Frames(1);  // the results' first run
    EXPECT_TRUE(SomethingDrawn());
}

TEST_F(StageScenesTest, StageClearTakesButton1FromThe152ndRunOn) {
    const struct {
        int pressedOnRun;  // counted from entering the scene
        TaskProc sceneAfter;
    } cases[] = {{151, StageClearRun}, {152, StageClearLeave}};
    for (const auto& c : cases) {
        Game().stage = 3;
        Enter(StageClearEnter);
        Frames(c.pressedOnRun - 1);
        Frames(1, PadButton1);
        EXPECT_EQ(Scene(), c.sceneAfter) << "button 1 on run " << c.pressedOnRun;
    }
    Frames(1);  // the leave step
    EXPECT_EQ(Game().stage, 4);
    EXPECT_EQ(Scene(), SceneRoute);
}

TEST_F(StageScenesTest, ThirdClearGivesALifeCappedAt99AndTheScoreIsCapped) {
    Game().clearCombo = 2;
    Game().lives = 99;
    Game().score = 99999990 - 1000;
    Game().stageTime = 300;
    Game().stage = 15;
    SaveInUse().furthestStage = 9;
    Enter(StageClearEnter);
    Frames(1);
    EXPECT_EQ(Game().clearCombo, 0);
    EXPECT_EQ(Game().lives, 99);
    EXPECT_EQ(ClearRecord()->extraLife, 1);
    EXPECT_EQ(Game().score, 99999990);
    EXPECT_EQ(SaveInUse().hiscore, 99999990);
    EXPECT_EQ(SaveInUse().furthestStage, 15);
    // After stage 15 the ending follows instead of a sixteenth stage.
    Frames(61 + 89);
    Frames(1, PadButton1);
    Frames(1);
    EXPECT_EQ(Scene(), EndingEnter);
    EXPECT_EQ(Game().stage, 15);
}

TEST_F(StageScenesTest, TimeOutKillsThePlayerAfterThirtyUnpausedFrames) {
    Frames(5);
    Game().stageTime = 1;
    Game().timeTick = 0;
    Frames(29);
    EXPECT_EQ(Player()->state, Playing);
    Frames(1);
    EXPECT_EQ(Game().stageTime, 0);
    EXPECT_EQ(Player()->state, Dying);
    const auto played = SoundsPlayed();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().sound, SoundMiss);
}

TEST_F(StageScenesTest, TheRunThatTogglesThePauseDoesNotCountAndNothingTogglesWhileDying) {
    Frames(5);
    const int32_t tick = Game().timeTick;
    Frames(1, PadButton1);
    EXPECT_EQ(Game().paused, 1);
    EXPECT_EQ(Game().timeTick, tick);
    Frames(10);
    EXPECT_EQ(Game().timeTick, tick);
    Frames(1, PadButton1);
    EXPECT_EQ(Game().paused, 0);
    EXPECT_EQ(Game().timeTick, tick);
    Player()->state = Dying;
    Frames(1, PadButton1);
    EXPECT_EQ(Game().paused, 0);
}

TEST_F(StageScenesTest, GameOverWaits62RunsThenContinueRestartsTheStage) {
    Game().stage = 9;
    Game().lives = -1;
    Game().score = 4321;
    Game().clearCombo = 2;
    Game().pickaxes = 2;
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
    EXPECT_EQ(Game().lives, 3);
    EXPECT_EQ(Game().score, 0);
    EXPECT_EQ(Game().clearCombo, 0);
    EXPECT_EQ(Game().stage, 9);
}

TEST_F(StageScenesTest, GameEndOnTheGameOverScreenReturnsToTheTitle) {
    Game().lives = -1;
    Enter(SceneRoute);
    Frames(1 + 62 + 42);
    Frames(1, PadDown);
    Frames(1, PadButton1);
    Frames(44);
    EXPECT_EQ(Scene(), TitleEnter);
    EXPECT_EQ(Game().stage, 1);
    EXPECT_EQ(Game().lives, 3);
}

TEST_F(StageScenesTest, EndingPromptAcceptsButtonOneOnce) {
    Game().score = 98250;
    SceneRecordClear(Loop().sceneTask);
    Enter(EndingEnter);
    Frames(62);  // 61 black runs, then the fade-in and the jingle
    EXPECT_EQ(Scene(), EndingRun);
    EXPECT_EQ(SoundsPlayed().back().sound, SoundGameClear);
    // The counter steps by two: the prompt shows from the 191st run.
    Frames(189);
    Frames(1, PadButton1);  // run 190: no prompt yet
    EXPECT_EQ(SceneRecordOf<EndingRecord>(Loop().sceneTask)->exitRequested, 0);
    Frames(1);
    Frames(1, PadButton1);  // run 192
    EXPECT_EQ(SceneRecordOf<EndingRecord>(Loop().sceneTask)->exitRequested, 1);
    ASSERT_NE(CurrentTransition(), nullptr);
    Task* fade = Game().transition;
    Frames(1);
    Frames(1, PadButton1);  // a second press changes nothing
    EXPECT_EQ(Game().transition, fade);
    // Done 42 frames after run 192, found on the 43rd (EndingLeave next), title on the 44th.
    Frames(42);
    EXPECT_EQ(Scene(), TitleEnter);
}

}  // namespace
