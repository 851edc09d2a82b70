// The bouncing kinds 3 to 6 walking to and fro along a corridor of three tiles: their step times,
// the stands at each end, and the animation that never changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/enemy.h"
#include "core/task.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

class EnemyBounceTest : public testsupport::StageFixture {};

struct BounceCase {
    char kind;
    bool horizontal;
    int32_t speed;
    int32_t pause;
    int32_t animIndex;
};

TEST_F(EnemyBounceTest, WalksToAndFroWithItsStepTimeAndStandsAtTheEndsByKind) {
    const BounceCase cases[] = {
        {'3', true, 8, 12, 1},
        {'4', false, 8, 12, 0},
        {'5', true, 16, 0, 3},
        {'6', false, 16, 0, 2},
    };
    for (const BounceCase& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.kind);
        // Horizontal kinds start right, at column 1 of row 3; vertical ones down, at column 5 of
        // row 1. Either way the corridor is three tiles long and closed at both ends.
        std::vector<std::string> rows = {"#######", "#P###?#", "#####.#", "#?..#.#", "#######"};
        if (c.horizontal) {
            rows[1][5] = '#';
            rows[2][5] = '#';
            rows[3][5] = '#';
            rows[3][1] = c.kind;
        } else {
            rows[3][1] = '#';
            rows[3][2] = '#';
            rows[3][3] = '#';
            rows[1][5] = c.kind;
        }
        Load(rows);
        ASSERT_NE(Game().enemies->head, nullptr);
        EnemyRecord* e = TaskRecord<EnemyRecord>(Game().enemies->head->actor);
        const int32_t* along = c.horizontal ? &e->actor.x : &e->actor.y;
        const int32_t* across = c.horizontal ? &e->actor.y : &e->actor.x;
        const int32_t start = EnemyStep;
        const int32_t side = c.horizontal ? 3 * EnemyStep : 5 * EnemyStep;

        // Out two tiles, stand, back two tiles, stand, and out again: one position per frame.
        std::vector<int32_t> expected = {start};
        const int32_t stepFrames = EnemyStep / c.speed;
        auto walk = [&](int32_t sign) {
            for (int32_t i = 0; i < 2 * stepFrames; ++i)
                expected.push_back(expected.back() + sign * c.speed);
        };
        auto stand = [&] { expected.insert(expected.end(), c.pause, expected.back()); };
        walk(+1);
        stand();
        walk(-1);
        stand();
        walk(+1);

        std::vector<int32_t> seen;
        for (size_t f = 0; f < expected.size(); ++f) {
            Frames(1);
            seen.push_back(*along);
            ASSERT_EQ(*across, side) << "frame " << f + 1;
            ASSERT_EQ(e->animIndex, c.animIndex) << "frame " << f + 1;
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(e->actor.speed, c.speed);
    }
}

}  // namespace
