// The end of a stage: the player holds its pose for 60 updates and reports the sequence over; the
// play scene closes the screen with its own wipe and then hands over to the stage-clear screen or
// to the route. And the player's drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/anim_set.h"
#include "actors/player.h"
#include "core/frame_loop.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

using namespace testsupport;

class PlayerSequence : public StageFixture {
   protected:
    int64_t RunUntilNotPlaying(uint32_t pad, int limit) {
        for (int i = 0; i < limit; ++i) {
            Frames(1, pad);
            if (Player()->state != Playing) return frame();
        }
        return -1;
    }
};

TEST_F(PlayerSequence, HeldPoseThenItsOwnWipeThenTheHandOff) {
    struct Case {
        const char* name;
        std::string row;
        PlayerState state;
        int32_t pose;
    };
    // Both end within the first frames of the stage, while the opening wipe still runs: that
    // wipe finishing (and being killed) must not be taken for the player's own.
    const Case cases[] = {
        {"life lost", "#P^#", Dying, 9},
        {"stage cleared", "#PG#", Clearing, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({"####", c.row, "####"});
        Game().lives = 3;
        Game().clearCombo = 1;
        Game().score = 0;
        // Left-overs in the scene record that a scene entered from play must not find.
        PlayRecord* scene = SceneRecordOf<PlayRecord>(Loop().sceneTask);
        SceneLeadingWords* words = SceneRecordOf<SceneLeadingWords>(Loop().sceneTask);
        words->counter = 77;
        words->words[0] = 5;
        words->words[1] = 6;

        ASSERT_GT(RunUntilNotPlaying(PadRight, 40), 0);
        ASSERT_EQ(Player()->state, c.state);
        EXPECT_EQ(Player()->sequenceTimer, 1) << "the update that changed the state counts";

        for (int update = 2; update < 60; ++update) {
            Frames(1, PadRight);
            ASSERT_EQ(Player()->sequenceTimer, update);
            EXPECT_EQ(Game().animSets[0].animIndex, c.pose);
            EXPECT_EQ(Game().animSets[0].frame, 0);
        }
        EXPECT_EQ(Game().transition, nullptr) << "the opening wipe is gone by now";
        EXPECT_FALSE(Player()->sequenceOver);

        Frames(1, PadRight);  // update 60 ends the sequence; the scene starts the closing wipe
        EXPECT_TRUE(Player()->sequenceOver);
        ASSERT_NE(Game().transition, nullptr);
        EXPECT_EQ(scene->closingWipe, Game().transition);
        EXPECT_EQ(CurrentTransition()->kind, CloseWipe);
        EXPECT_EQ(CurrentTransition()->limit, 320);
        EXPECT_EQ(CurrentTransition()->step, 8);

        // The wipe is done 42 frames after it was made; the scene notices one frame later.
        Frames(42, PadRight);
        ASSERT_NE(Game().player, nullptr);
        ASSERT_NE(CurrentTransition(), nullptr);
        EXPECT_EQ(CurrentTransition()->done, 1);
        EXPECT_EQ(Loop().sceneTask->proc, PlayRun);
        EXPECT_EQ(Game().lives, 3);

        Frames(1, PadRight);
        EXPECT_EQ(Game().player, nullptr);
        EXPECT_EQ(Game().playerBox, nullptr);
        EXPECT_EQ(Game().transition, nullptr);
        if (c.state == Dying) {
            EXPECT_EQ(Game().lives, 2);
            EXPECT_EQ(Game().clearCombo, 0);
            // The route ran later in the same frame and chose the next stage's intro.
            EXPECT_EQ(Loop().sceneTask->proc, StageIntroEnter);
            EXPECT_EQ(words->counter, 0);
            EXPECT_EQ(words->words[0], 0);
            EXPECT_EQ(words->words[1], 0);
        } else {
            EXPECT_EQ(Game().lives, 3);
            // The clear screen's first run did its bookkeeping from a cleared record.
            EXPECT_EQ(Loop().sceneTask->proc, StageClearEnter);
            const StageClearRecord* clear = SceneRecordOf<StageClearRecord>(Loop().sceneTask);
            EXPECT_EQ(clear->counter, 1);
            EXPECT_EQ(clear->timeBonus, Game().stageTime * TimeBonusPerUnit);
            EXPECT_EQ(Game().score, clear->timeBonus);
            EXPECT_EQ(Game().clearCombo, 2);
        }
    }
}

TEST_F(PlayerSequence, TheRouteLeadsToTheGameOverAfterTheLastLife) {
    Load({
        "####",
        "#P^#",
        "####",
    });
    Game().lives = 0;
    ASSERT_GT(RunUntilNotPlaying(PadRight, 40), 0);
    Frames(59 + 43);
    EXPECT_EQ(Game().player, nullptr);
    EXPECT_EQ(Game().lives, -1);
    EXPECT_EQ(Loop().sceneTask->proc, GameOverEnter);
}

class PlayerDrawing : public StageFixture {
   protected:
    std::vector<uint32_t> Surface() const {
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ImageSize(Loop().surface, &w, &h));
        const uint32_t* pixels = plat::ImagePixels(Loop().surface);
        return pixels ? std::vector<uint32_t>(pixels, pixels + w * h) : std::vector<uint32_t>{};
    }
    void ClearSurface() {
        plat::SetDrawTarget(Loop().surface);
        plat::ClearDrawTarget();
    }
};

TEST_F(PlayerDrawing, DrawsTheSpriteWhereTheCameraShowsItAndNothingWithoutAnOwner) {
    Load({
        "#####",
        "#...#",
        "#.P.#",
        "#...#",
        "#####",
    });
    Frames(2);
    ASSERT_NE(Player()->actor.drawTask, nullptr);
    const int32_t left = Player()->actor.x / 10 - Game().cameraX;
    const int32_t top = Player()->actor.y / 10 - Game().cameraY;

    ClearSurface();
    const std::vector<uint32_t> blank = Surface();
    PlayerDraw(Player()->actor.drawTask);
    const std::vector<uint32_t> drawn = Surface();
    ASSERT_EQ(drawn.size(), 320u * 240u);
    int inside = 0, outside = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (drawn[y * 320 + x] == blank[y * 320 + x]) continue;
            const bool in = x >= left && x < left + 32 && y >= top && y < top + 32;
            (in ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);

    Task* orphan = TaskCreate(PlayerDraw, TaskPriority::PlayerDraw);
    ASSERT_NE(orphan, nullptr);
    ClearSurface();
    PlayerDraw(orphan);
    EXPECT_EQ(Surface(), blank);
    TaskKill(orphan);
}

}  // namespace
