// Kind 2 at a crossing: the way towards the player along the axis on which it is farther off,
// the horizontal one on the diagonal, the way back when the player is behind, and the random
// choice when the wished tile is walled.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/enemy.h"
#include "actors/random_draws.h"
#include "core/task.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

class EnemyChaseTest : public testsupport::StageFixture {
   protected:
    // A kind-2 enemy at column 4, row 4 of a walled 9 x 9 map, with the open arms given as
    // (column, row) pairs, and the player walled in at (playerColumn, playerRow).
    EnemyRecord* LoadCrossing(const std::vector<std::pair<int, int>>& arms, int playerColumn,
                              int playerRow) {
        std::vector<std::string> rows(9, std::string(9, '#'));
        for (auto [c, r] : arms) rows[r][c] = '.';
        rows[4][4] = '2';
        rows[playerRow][playerColumn] = 'P';
        Load(rows);
        if (Game().enemies == nullptr || Game().enemies->head == nullptr) return nullptr;
        return TaskRecord<EnemyRecord>(Game().enemies->head->actor);
    }

    static int DrawsSince(uint32_t seed) { return testsupport::DirectionDrawsSince(seed); }
};

const std::vector<std::pair<int, int>> crossArms = {{4, 3}, {3, 4}, {5, 4}, {4, 5}};

TEST_F(EnemyChaseTest, HeadsTowardsThePlayerAlongTheFartherAxis) {
    struct Case {
        const char* name;
        int playerColumn, playerRow;
        int32_t way;
    };
    const Case cases[] = {
        {"diagonal up-left", 2, 2, 3},
        {"diagonal up-right", 6, 2, 1},
        {"diagonal down-left", 2, 6, 3},
        {"diagonal down-right", 6, 6, 1},
        {"farther right than down", 7, 5, 1},
        {"farther down than right", 5, 7, 0},
        {"straight left", 1, 4, 3},
        {"straight below", 4, 7, 0},
        // The enemy starts facing down, so up is the way back; the player behind wins anyway.
        {"behind, farther up than left", 3, 1, 2},
    };
    const int32_t stepX[4] = {0, 1, 0, -1}, stepY[4] = {1, 0, -1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyRecord* e = LoadCrossing(crossArms, c.playerColumn, c.playerRow);
        ASSERT_NE(e, nullptr);
        Frames(1);
        plat::SeedRandom(3);
        Frames(1);
        EXPECT_EQ(e->direction, c.way);
        EXPECT_EQ(e->actor.moveX, stepX[c.way] * 320);
        EXPECT_EQ(e->actor.moveY, stepY[c.way] * 320);
        // A crossing has four exits: the chaser stands 24 frames before it goes.
        EXPECT_EQ(e->pauseTimer, 24);
        EXPECT_EQ(e->actor.x, 4 * EnemyStep);
        EXPECT_EQ(e->actor.y, 4 * EnemyStep);
        // The one number drawn alongside the wish, and no other.
        EXPECT_EQ(DrawsSince(3), 1);

        Frames(24);
        EXPECT_EQ(e->actor.x, 4 * EnemyStep + stepX[c.way] * 8);
        EXPECT_EQ(e->actor.y, 4 * EnemyStep + stepY[c.way] * 8);
        EXPECT_EQ(e->animIndex, c.way);
    }
}

TEST_F(EnemyChaseTest, AWalledWishFallsBackToTheRandomChoiceWithoutTheWayBack) {
    // The player is below, but below is walled; up is the way back.
    const std::vector<std::pair<int, int>> tee = {{4, 3}, {3, 4}, {5, 4}};
    std::set<int32_t> taken;
    std::set<int> drawCounts;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EnemyRecord* e = LoadCrossing(tee, 4, 7);
        ASSERT_NE(e, nullptr);
        Frames(1);
        plat::SeedRandom(seed);
        Frames(1);
        const int made = DrawsSince(seed);

        // Neither the walled wish (down) nor the way back (up): left or right, after the wish's
        // own number and at least one more.
        EXPECT_TRUE(e->direction == DirectionLeft || e->direction == DirectionRight)
            << e->direction;
        EXPECT_GE(made, 2);
        EXPECT_EQ(e->pauseTimer, 24);
        // Once the pause is over it walks into the arm it chose.
        Frames(24);
        EXPECT_EQ(e->actor.x, 4 * EnemyStep + DirectionColumnStep[e->direction] * 8);
        EXPECT_EQ(e->actor.y, 4 * EnemyStep);
        taken.insert(e->direction);
        drawCounts.insert(made);
    }
    EXPECT_EQ(taken, (std::set<int32_t>{DirectionRight, DirectionLeft}));
    // A draw that names up or down is not skipped: some seed needs more than one choice.
    EXPECT_GT(*drawCounts.rbegin(), 2);
}

}  // namespace
