// The wandering kinds 1 and 7 on small maps: straight corridors cost no random number and no
// pause; corners, junctions, side openings and dead ends make the choices and pauses of each kind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "actors/enemy.h"
#include "actors/random_draws.h"
#include "core/task.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

class EnemyWanderTest : public testsupport::StageFixture {
   protected:
    EnemyRecord* FirstEnemy() {
        if (Game().enemies == nullptr || Game().enemies->head == nullptr) return nullptr;
        return TaskRecord<EnemyRecord>(Game().enemies->head->actor);
    }

    static int DrawsSince(uint32_t seed) { return testsupport::DirectionDrawsSince(seed); }
};

// The enemy starts at column 3, row 1, walks down a corridor of two steps and decides on the
// tile at column 3, row 3; the rows below the corridor shape that tile.
struct DecisionCase {
    const char* name;
    char kind;
    std::vector<std::string> lower;  // rows 3 to 5
    std::set<int32_t> ways;          // every direction the enemy may take there
    int32_t pause;                   // frames it stands before walking on
};

std::vector<std::string> DecisionMap(const DecisionCase& c) {
    std::vector<std::string> rows = {"#######", "#P#?###", "###.###"};
    rows[1][3] = c.kind;
    for (const std::string& row : c.lower) rows.push_back(row);
    rows.push_back("#######");
    return rows;
}

TEST_F(EnemyWanderTest, ChoicesAndPausesOnTheTileWhereTheCorridorEnds) {
    const std::vector<std::string> tee = {"#.....#", "#######", "#######"};
    const std::vector<std::string> side = {"###..##", "###.###", "###.###"};
    const std::vector<std::string> cross = {"##...##", "###.###", "#######"};
    const std::vector<std::string> corner = {"###..##", "#######", "#######"};
    const std::vector<std::string> deadEnd = {"###.###", "#######", "#######"};
    const DecisionCase cases[] = {
        {"T junction from the stem", '1', tee, {1, 3}, 12},
        {"side opening", '1', side, {0, 1}, 12},
        {"crossing", '1', cross, {0, 1, 3}, 12},
        {"corner", '1', corner, {1}, 0},
        {"dead end", '1', deadEnd, {2}, 12},
        {"T junction, kind 7", '7', tee, {1, 3}, 0},
        {"dead end, kind 7", '7', deadEnd, {2}, 0},
    };
    const int32_t stepX[4] = {0, 1, 0, -1}, stepY[4] = {1, 0, -1, 0};
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int32_t> taken;
        // Seeds until every allowed way has been taken once: each run is a few hundred frames.
        for (uint32_t seed = 1; seed <= 12 && taken != c.ways; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            Load(DecisionMap(c));
            Frames(1);
            plat::SeedRandom(seed);
            EnemyRecord* e = FirstEnemy();
            ASSERT_NE(e, nullptr);
            const int32_t speed = e->actor.speed;
            const int32_t stepFrames = EnemyStep / speed;

            // Halfway: the second step has just started and restarted the walk.
            Frames(stepFrames);
            const AnimState before = *AnimStateOf(e);
            EXPECT_FALSE(before.frame == 0 && before.frameTimer == 0);
            Frames(1);
            EXPECT_EQ(e->actor.y, 2 * EnemyStep + speed);
            EXPECT_EQ(e->animIndex, 0);
            EXPECT_EQ(e->frame, 0);
            EXPECT_EQ(e->frameTimer, 0);

            // Two steps down without a stop, and not one random number drawn on the way.
            Frames(stepFrames - 1);
            ASSERT_EQ(e->actor.x, 3 * EnemyStep);
            ASSERT_EQ(e->actor.y, 3 * EnemyStep);
            EXPECT_EQ(e->pauseTimer, 0);
            EXPECT_EQ(DrawsSince(seed), 0);
            plat::SeedRandom(seed);

            Frames(1);
            const int32_t d = e->direction;
            EXPECT_TRUE(c.ways.count(d)) << "went " << d;
            // Exactly the draws up to the first allowed way, so a replay walks the same path.
            const int made = DrawsSince(seed);
            plat::SeedRandom(seed);
            int draws = 0;
            int32_t first = -1;
            do {
                first = plat::RandomInteger(7) >> 1;
                ++draws;
            } while (!c.ways.count(first));
            EXPECT_EQ(d, first);
            EXPECT_EQ(made, draws);
            taken.insert(d);
            EXPECT_EQ(e->pauseTimer, c.pause);
            if (c.pause > 0) {
                // It stands, still showing the old way, until the last frame of the pause.
                EXPECT_EQ(e->actor.y, 3 * EnemyStep);
                Frames(c.pause - 2);
                EXPECT_EQ(e->actor.x, 3 * EnemyStep);
                EXPECT_EQ(e->actor.y, 3 * EnemyStep);
                EXPECT_EQ(e->animIndex, 0);
                Frames(1);
                EXPECT_EQ(e->actor.x, 3 * EnemyStep);
                EXPECT_EQ(e->actor.y, 3 * EnemyStep);
                EXPECT_EQ(e->animIndex, d);
                EXPECT_EQ(e->frame, 0);
                Frames(1);
            }
            EXPECT_EQ(e->actor.x, 3 * EnemyStep + stepX[d] * speed);
            EXPECT_EQ(e->actor.y, 3 * EnemyStep + stepY[d] * speed);
            EXPECT_EQ(e->animIndex, d);
        }
        // The choice is random over every allowed way, not a fixed preference.
        EXPECT_EQ(taken, c.ways);
    }
}

TEST_F(EnemyWanderTest, AnEmptyTileAheadIsWalkedIntoButNotCountedAsAnExit) {
    // Kind 1 with empty tiles (code 0) below and to the right and walls on the other sides: no
    // exits by its count, yet the way ahead is free, so it walks on without a decision.
    LoadTiles(5, 6, {1, 1,  1, 1,  1,  //
                     1, 68, 1, 98, 0,  //
                     1, 1,  0, 0,  0,  //
                     1, 1,  0, 0,  0,  //
                     1, 1,  1, 1,  1,  //
                     1, 1,  1, 1,  1});
    Frames(1);
    plat::SeedRandom(5);
    EnemyRecord* e = FirstEnemy();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(OpenNeighbourCount(e), 0);
    Frames(40);
    EXPECT_EQ(e->actor.x, 3 * EnemyStep);
    EXPECT_EQ(e->actor.y, 2 * EnemyStep);
    EXPECT_EQ(e->pauseTimer, 0);
    EXPECT_EQ(DrawsSince(5), 0);
}

TEST_F(EnemyWanderTest, OpenNeighbourCountClosesEmptyWallsAndBlocks) {
    struct Case {
        uint8_t below, right, above, left;
        int32_t open;
    };
    const Case cases[] = {
        {3, 3, 3, 3, 4}, {1, 2, 66, 0, 0}, {6, 7, 50, 3, 4}, {0, 3, 1, 51, 2}, {66, 3, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.below) << " " << int(c.right) << " "
                                        << int(c.above) << " " << int(c.left));
        LoadTiles(5, 5, {1, 1,      1,       1,       1,  //
                         1, 68,     c.above, 1,       1,  //
                         1, c.left, 98,      c.right, 1,  //
                         1, 1,      c.below, 1,       1,  //
                         1, 1,      1,       1,       1});
        // The loader turns spawn marks into floor, so a mark among the neighbours reads as 3.
        EnemyRecord* e = FirstEnemy();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(OpenNeighbourCount(e), c.open);
    }
}

}  // namespace
