// The goal's door: closed while collectibles are left, open from the frame after the last one is
// taken, carrying on at the frame it had reached, and never showing a frame its animation lacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/anim_fixture.h"
#include "actors/anim_set.h"
#include "actors/items.h"
#include "core/frame_loop.h"
#include "core/task.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

using testsupport::PadRight;

class GoalTest : public testsupport::StageFixture {
   protected:
    ItemRecord* Goal() { return Game().goal ? TaskRecord<ItemRecord>(Game().goal) : nullptr; }
};

TEST_F(GoalTest, ClosedWhileCollectiblesAreLeftAndOpenOnceNoneIs) {
    Load({
        "########",
        "#P.....#",
        "#......#",
        "#*....G#",
        "########",
    });
    ASSERT_EQ(Game().collectiblesLeft, 1);
    Frames(1);
    ItemRecord* goal = Goal();
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(Game().goal->proc, GoalUpdate);
    EXPECT_EQ(goal->animIndex, 0);

    // The goal reads the count afresh on every update, whichever way it moves.
    struct Case {
        int32_t left;
        int32_t animIndex;
    };
    const Case cases[] = {{3, 0}, {1, 0}, {0, 1}, {-1, 1}, {2, 0}, {0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("collectiblesLeft " + std::to_string(c.left));
        Game().collectiblesLeft = c.left;
        Frames(1);
        EXPECT_EQ(goal->animIndex, c.animIndex);
    }
}

TEST_F(GoalTest, AStageWithoutCollectiblesOpensOnTheGoalsFirstUpdate) {
    Load({
        "######",
        "#P...#",
        "#...G#",
        "######",
    });
    EXPECT_EQ(Game().collectiblesLeft, 0);
    Frames(1);  // the set-up frame draws the door as the loader left it
    ItemRecord* goal = Goal();
    EXPECT_EQ(goal->animIndex, 0);
    EXPECT_EQ(goal->frameTimer, 0);
    Frames(1);
    EXPECT_EQ(goal->animIndex, 1);
}

TEST_F(GoalTest, TakingTheLastCollectibleOpensItNextFrameWhereTheClosedDoorWas) {
    Load({
        "########",
        "#P*....#",
        "#......#",
        "#.....G#",
        "########",
    });
    Frames(16);  // let the closed door run on to a later frame
    ItemRecord* goal = Goal();
    int taken = -1;
    for (int i = 0; i < 40 && taken < 0; ++i) {
        Frames(1, PadRight);
        if (Game().collectiblesLeft == 0) taken = i;
    }
    ASSERT_GE(taken, 0) << "the player never took the collectible";
    // The goal updated before the player took it, so this frame it is still closed.
    EXPECT_EQ(goal->animIndex, 0);
    const int32_t frame = goal->frame, timer = goal->frameTimer;

    const AnimSeq& open = Game().animSets[3].anims[1];
    ASSERT_EQ(Game().animSets[3].anims[0].frameCount, open.frameCount);
    int32_t expectFrame = frame, expectTimer = timer + 1;
    if (expectTimer > open.duration) {
        expectFrame = (frame + 1) % open.frameCount;
        expectTimer = 0;
    }
    ASSERT_NE(expectFrame, 0) << "the scenario must catch a restart at frame 0";

    Frames(1);
    EXPECT_EQ(goal->animIndex, 1);
    EXPECT_EQ(goal->frame, expectFrame);
    EXPECT_EQ(goal->frameTimer, expectTimer);
}

// A door whose open animation is shorter than the closed one: four one-colour closed frames
// that change every update, two open frames that each hold for six.
class ShortOpenDoorTest : public GoalTest {
   protected:
    static constexpr int kSide = 32;

    static uint32_t CellColour(int cell) { return plat::MakeColour(200, 30 + 35 * cell, 20); }

    void SetUp() override {
        GoalTest::SetUp();
        if (HasFatalFailure()) return;
        plat::SetDrawableImageCreation(1);
        const int sheet = plat::MakeOffscreenSurface(6 * kSide, kSide, 0);
        plat::SetDrawableImageCreation(0);
        ASSERT_GE(sheet, 0);
        ASSERT_EQ(plat::SetDrawTarget(sheet), 0);
        for (int cell = 0; cell < 6; ++cell) {
            plat::DrawBox(cell * kSide, 0, (cell + 1) * kSide, kSide, CellColour(cell), 1);
        }
        std::filesystem::create_directories("door");
        ASSERT_TRUE(plat::SaveImagePng(sheet, "door/door.png"));
        actors_test::WriteFile("door/door.dat",
                               actors_test::SetFile("door/door.png", kSide, kSide,
                                                    {{0, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
                                                     {5, 1, {{4, 0}, {5, 0}}}}));
    }

    // The colour the whole door shows on the surface, or 0 when its square is not one colour.
    uint32_t DoorColour() {
        const ItemRecord* goal = Goal();
        const int left = goal->actor.x / 10 - Game().cameraX;
        const int top = goal->actor.y / 10 - Game().cameraY;
        if (left < 0 || top < 0 || left + kSide > 320 || top + kSide > 240) return 0;
        const uint32_t* pixels = plat::ImagePixels(Loop().surface);
        const uint32_t colour = pixels[top * 320 + left];
        for (int y = top; y < top + kSide; ++y) {
            for (int x = left; x < left + kSide; ++x) {
                if (pixels[y * 320 + x] != colour) return 0;
            }
        }
        return colour;
    }
};

TEST_F(ShortOpenDoorTest, TheDoorAlwaysShowsAFrameOfItsCurrentAnimation) {
    Load({
        "########",
        "#P.....#",
        "#......#",
        "#.....G#",
        "########",
    });
    ASSERT_EQ(AnimSetLoad(&Game().animSets[3], "door/door.dat"), 1);
    TransitionKill();  // the opening wipe would hide the door
    Game().collectiblesLeft = 1;
    Frames(1);
    ItemRecord* goal = Goal();
    EXPECT_EQ(DoorColour(), CellColour(0));

    // Run the closed door up to its last frame, which the open door does not have.
    for (int i = 0; i < 8 && goal->frame != 3; ++i) {
        Frames(1);
        EXPECT_EQ(DoorColour(), CellColour(goal->frame));
    }
    ASSERT_EQ(goal->frame, 3);
    ASSERT_EQ(goal->animIndex, 0);

    Game().collectiblesLeft = 0;
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE("open update " + std::to_string(i + 1));
        Frames(1);
        ASSERT_EQ(goal->animIndex, 1);
        ASSERT_GE(goal->frame, 0);
        ASSERT_LT(goal->frame, 2);
        EXPECT_EQ(DoorColour(), CellColour(4 + goal->frame));
    }

    // Closing again lands inside the longer closed animation and shows it at once.
    Game().collectiblesLeft = 1;
    Frames(1);
    EXPECT_EQ(goal->animIndex, 0);
    EXPECT_EQ(DoorColour(), CellColour(goal->frame));
}

}  // namespace
