// Drawing the current frame of an animator state, directly and through an actor's draw task.
#include <gtest/gtest.h>

#include <vector>

#include "actors/actor.h"
#include "actors/anim_set.h"
#include "anim_fixture.h"
#include "core/task.h"
#include "state/game_state.h"

namespace actors_test {
namespace {

class AnimDrawTest : public GameFolderTest {
   protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        AnimSetInit(&set_);
        // 0: cells (1, 0) and (2, 1); 1: no frames; 2: cell (3, 1).
        WriteFile("adt_t/a.dat", SetFile(kSheetPath, kCell, kCell,
                                         {{0, 1, {{1, 0}, {2, 1}}}, {0, 1, {}}, {0, 1, {{3, 1}}}}));
        ASSERT_EQ(AnimSetLoad(&set_, "adt_t/a.dat"), 1);
    }
    void TearDown() override {
        AnimSetDestroy(&set_);
        GameFolderTest::TearDown();
    }

    // The pixels that show the colour, as (x, y) pairs.
    std::vector<std::pair<int, int>> Showing(uint32_t colour) const {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < kTargetSide; ++y) {
            for (int x = 0; x < kTargetSide; ++x) {
                if (At(x, y) == colour) out.emplace_back(x, y);
            }
        }
        return out;
    }
    static std::vector<std::pair<int, int>> Square(int left, int top) {
        std::vector<std::pair<int, int>> out;
        for (int y = top; y < top + kCell; ++y) {
            for (int x = left; x < left + kCell; ++x) out.emplace_back(x, y);
        }
        return out;
    }

    AnimSet set_{};
};

TEST_F(AnimDrawTest, TheCellLandsAtTheTruncatedPositionLessTheCamera) {
    Game().cameraX = 2;
    Game().cameraY = -3;
    const AnimState second{0, 1, 0};
    // -15 / 10 truncates to -1, so the cell's top is at -1 + 3 = 2.
    AnimDraw(&set_, &second, 57, -15);
    EXPECT_EQ(Showing(CellColour(2, 1)), Square(3, 2));

    plat::ClearDrawTarget();
    Game().cameraX = -10;
    Game().cameraY = 0;
    const AnimState other{2, 0, 7};
    AnimDraw(&set_, &other, -19, 99);
    EXPECT_EQ(Showing(CellColour(3, 1)), Square(9, 9));
}

TEST_F(AnimDrawTest, TheTransparentColourOfTheCellIsSkipped) {
    const AnimState first{0, 0, 0};
    AnimDraw(&set_, &first, 100, 100);
    std::vector<std::pair<int, int>> expected = Square(10, 10);
    expected.erase(expected.begin());
    EXPECT_EQ(Showing(CellColour(1, 0)), expected);
    EXPECT_EQ(At(10, 10), Background());
}

TEST_F(AnimDrawTest, FramesAndAnimationsThatDoNotExistDrawNothing) {
    const std::vector<uint32_t> untouched = Pixels();
    AnimSet empty{};
    AnimSetInit(&empty);
    struct Case {
        const char* what;
        const AnimSet* set;
        AnimState state;
    };
    const std::vector<Case> cases = {
        {"an animation without frames", &set_, {1, 0, 0}},
        {"animation number = count", &set_, {3, 0, 0}},
        {"a negative animation number", &set_, {-1, 0, 0}},
        {"frame number = frame count", &set_, {0, 2, 0}},
        {"a negative frame number", &set_, {0, -1, 0}},
        {"a set that failed to load", &empty, {0, 0, 0}},
        {"no set", nullptr, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        AnimDraw(c.set, &c.state, 50, 50);
        EXPECT_EQ(Pixels(), untouched) << c.what;
    }
    AnimDraw(&set_, nullptr, 50, 50);
    EXPECT_EQ(Pixels(), untouched);
}

TEST_F(AnimDrawTest, PositionsFarOffTheMapDrawNothingAndDoNotOverflow) {
    const std::vector<uint32_t> untouched = Pixels();
    const AnimState first{0, 0, 0};
    Game().cameraX = INT32_MIN;
    AnimDraw(&set_, &first, INT32_MAX, 0);
    Game().cameraX = INT32_MAX;
    Game().cameraY = INT32_MAX;
    AnimDraw(&set_, &first, INT32_MIN, INT32_MIN);
    EXPECT_EQ(Pixels(), untouched);
}

class ActorDrawTest : public AnimDrawTest {
   protected:
    void SetUp() override {
        AnimDrawTest::SetUp();
        TaskPoolInit([](Task*) {});
    }
};

TEST_F(ActorDrawTest, DrawsItsOwnersFrameAtTheOwnersPositionAndNothingWithoutOwner) {
    Task* goal = TaskCreate([](Task*) {}, TaskPriority::Goal);
    Task* draw = TaskCreate(ActorDraw, TaskPriority::GoalDraw);
    ASSERT_NE(goal, nullptr);
    ASSERT_NE(draw, nullptr);
    ItemRecord* item = TaskRecord<ItemRecord>(goal);
    item->actor.anim = &set_;
    item->actor.x = 205;
    item->actor.y = 80;
    item->actor.drawTask = draw;
    item->animIndex = 0;
    item->frame = 1;
    Game().cameraX = 4;
    Game().cameraY = 1;

    TaskRecord<DrawTaskRecord>(draw)->owner = goal;
    TaskRingRun();
    EXPECT_EQ(Showing(CellColour(2, 1)), Square(16, 7));

    plat::ClearDrawTarget();
    const std::vector<uint32_t> untouched = Pixels();
    TaskRecord<DrawTaskRecord>(draw)->owner = nullptr;
    TaskRingRun();
    EXPECT_EQ(Pixels(), untouched);
}

}  // namespace
}  // namespace actors_test
