// The title screen through the real ring, headless, driven by replays and read from the dump.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/game_run.h"

namespace {

using nlohmann::json;
using testsupport::GameFolder;
using testsupport::GameRun;

json RunTitle(GameFolder& folder, const std::string& steps, int frames, GameRun* run = nullptr) {
    folder.WriteFile("title.txt", "zq-replay 1\nseed 7\n" + steps);
    const GameRun result = folder.Run("--headless --play title.txt --frames " +
                                      std::to_string(frames) + " --dump-state -");
    if (run) *run = result;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(result.out, nullptr, false);
}

// Frame 1 boots, frame 2 enters the title and creates the fade-in, frames 3 on are the runs of
// TitleRun: its 43rd run, on frame 45, finds the fade-in done.
TEST(Title, FadeInIsFoundDoneOnThe43rdRunAndTheMenuAnswersFromThatRun) {
    GameFolder folder;
    const json early = RunTitle(folder, "44 0\n", 44);
    EXPECT_EQ(early["scene"], "TitleRun");
    ASSERT_TRUE(early["transition"].is_object());
    EXPECT_EQ(early["transition"]["kind"], 3);
    EXPECT_EQ(early["transition"]["done"], 1);

    const json done = RunTitle(folder, "45 0\n", 45);
    EXPECT_TRUE(done["transition"].is_null());

    // Button 1 on frame 45 starts the fade-out at once; done at the end of frame 87, found by
    // TitleRun on 88 (which switches to TitleLeave), TitleLeave switches to SceneRoute on 89.
    EXPECT_EQ(RunTitle(folder, "44 0\n1 10\n", 88)["scene"], "TitleLeave");
    const json route = RunTitle(folder, "44 0\n1 10\n", 89);
    EXPECT_EQ(route["scene"], "SceneRoute");
    EXPECT_EQ(route["stage"], 1);
    EXPECT_EQ(route["lives"], 3);
    EXPECT_EQ(route["score"], 0);
}

TEST(Title, InputBeforeTheFadeInIsDoneIsIgnored) {
    GameFolder folder;
    // Button 1 and down on frame 44, the fade-in's last running frame: nothing happens.
    const json dump = RunTitle(folder, "43 0\n1 11\n60 0\n", 104);
    EXPECT_EQ(dump["scene"], "TitleRun");
    EXPECT_TRUE(dump["transition"].is_null());
}

TEST(Title, GameEndEndsTheProgramWithExitCodeZero) {
    GameFolder folder;
    GameRun run;
    // Down on frame 45 selects "game end", button 1 on frame 46; the fade-out is found done on
    // frame 89 and TitleLeave asks to quit on frame 90.
    const json dump = RunTitle(folder, "44 0\n1 1\n1 10\n", 500, &run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(dump["frames"], 90);
    EXPECT_EQ(dump["scene"], "TitleLeave");
}

TEST(Title, UpAndDownTogetherLeaveTheSelectionAndTheMenuWraps) {
    GameFolder folder;
    // Up and down together, then button 1: "game start" is still selected, the game starts.
    EXPECT_EQ(RunTitle(folder, "44 0\n1 9\n1 10\n", 90)["scene"], "SceneRoute");
    // Up from "game start" wraps to "game end".
    GameRun run;
    const json dump = RunTitle(folder, "44 0\n1 8\n1 10\n", 500, &run);
    EXPECT_EQ(dump["frames"], 90);
}

TEST(Title, F2ReturnsToTheTitleFromAnywhereAndClearsThePause) {
    GameFolder folder;
    // Into the stage intro, then F2 for one pass: the next frame runs TitleEnter.
    const json dump = RunTitle(folder, "44 0\n1 10\n60 0\n1 0 f2\n", 106);
    EXPECT_EQ(dump["scene"], "TitleEnter");
    EXPECT_EQ(dump["paused"], 0);
    EXPECT_EQ(dump["stage"], 1);
}

}  // namespace
