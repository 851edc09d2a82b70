// Maps the stage checker would refuse, which the enemies must still survive: a wanderer walled in
// on every side, and enemies on the outermost tiles of a map without a border of walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/enemy.h"
#include "core/task.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"
#include "world/stage_map.h"

namespace {

class EnemySafetyTest : public testsupport::StageFixture {
   protected:
    std::vector<EnemyRecord*> Enemies() {
        std::vector<EnemyRecord*> out;
        if (Game().enemies == nullptr) return out;
        for (const ActorNode* node = Game().enemies->head; node; node = node->next) {
            out.push_back(TaskRecord<EnemyRecord>(node->actor));
        }
        return out;
    }
};

TEST_F(EnemySafetyTest, AWandererWalledInWaitsOnItsTileUntilAWayOpens) {
    struct Case {
        char kind;
        int32_t pause;
    };
    for (const Case c : {Case{'1', 12}, Case{'2', 24}, Case{'7', 0}}) {
        SCOPED_TRACE(std::string("kind ") + c.kind);
        std::vector<std::string> rows = {"#######",  //
                                         "#P#####",  //
                                         "###B###",  //
                                         "##B?B.#",  //
                                         "###B###",  //
                                         "#######"};
        rows[3][3] = c.kind;
        Load(rows);
        EnemyRecord* e = Enemies().at(0);
        Frames(100);
        EXPECT_EQ(e->actor.x, 3 * EnemyStep);
        EXPECT_EQ(e->actor.y, 3 * EnemyStep);
        EXPECT_EQ(e->actor.moveX, 0);
        EXPECT_EQ(e->actor.moveY, 0);
        EXPECT_EQ(e->pauseTimer, 0);
        EXPECT_EQ(e->direction, 0);

        // The block on the right is broken: a dead end now, so it turns that way on the next
        // frame, with the kind's pause.
        Game().map->tiles[3 * Game().map->header.mapWidth + 4] = Tile::Floor;
        Frames(1);
        EXPECT_EQ(e->direction, 1);
        EXPECT_EQ(e->actor.moveX, 320 - (c.pause == 0 ? e->actor.speed : 0));
        EXPECT_EQ(e->pauseTimer, c.pause);
        Frames(c.pause);
        EXPECT_GT(e->actor.x, 3 * EnemyStep);
    }
}

TEST_F(EnemySafetyTest, EnemiesOnTheEdgeOfAMapWithoutBorderWallsStayOnTheMap) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
    };
    // Kinds 5 and 4 bounce off the edge at their back; kinds 7 and 1 start in a corner with the
    // edge ahead of them and at their side. The player is walled in away from every edge. No
    // enemy starts on the top-left tile: on the enemies' first moving frame the player's box
    // still lies there, at 0, 0, until the player's own first update moves it.
    const Case cases[] = {
        {"along the bottom row", {"#########", "####P####", "5..###..7"}},
        {"down the right column", {"##4", "##.", "##.", "###", "#P#", "###", "##.", "##.", "##1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.rows);
        const int width = static_cast<int>(c.rows[0].size());
        const int height = static_cast<int>(c.rows.size());
        const std::vector<EnemyRecord*> enemies = Enemies();
        ASSERT_EQ(enemies.size(), 2u);
        const int32_t lastX = (width - 1) * EnemyStep, lastY = (height - 1) * EnemyStep;
        std::vector<int32_t> lowest(2, INT32_MAX), highest(2, INT32_MIN);
        for (int f = 0; f < 340; ++f) {
            Frames(1);
            for (size_t i = 0; i < enemies.size(); ++i) {
                const Actor& a = enemies[i]->actor;
                ASSERT_TRUE(a.x >= 0 && a.x <= lastX && a.y >= 0 && a.y <= lastY)
                    << "enemy " << i << " at " << a.x << ", " << a.y << " on frame " << f + 1;
                const int32_t along = width > 3 ? a.x : a.y;
                lowest[i] = std::min(lowest[i], along);
                highest[i] = std::max(highest[i], along);
            }
        }
        // Each walked its whole stretch: tiles 0 to 2 and 6 to 8, and the player lived through it.
        EXPECT_EQ(Player()->state, Playing);
        EXPECT_EQ(lowest[0], 0);
        EXPECT_EQ(highest[0], 2 * EnemyStep);
        EXPECT_EQ(lowest[1], 6 * EnemyStep);
        EXPECT_EQ(highest[1], 8 * EnemyStep);
    }
}

}  // namespace
