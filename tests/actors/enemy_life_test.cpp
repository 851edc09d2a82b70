// An enemy's kind from the pass it is spawned, its first frame by kind, its drawing, its contact
// with the player, and the freeze while the game is paused.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "actors/enemy.h"
#include "core/frame_loop.h"
#include "core/task.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/game_run.h"
#include "support/stage_fixture.h"

namespace {

// Stage 3's recorded run leaves its intro on pass 199: the stage reset spawns the enemies in that
// pass, after the enemies' place in the ring, so none of them has run yet when the state is
// dumped. The dump must already name each one's kind, the same it names once they have run.
TEST(EnemyKind, TheDumpNamesItFromThePassTheEnemyIsSpawned) {
    using nlohmann::json;
    testsupport::GameFolder folder;
    const std::string replay = std::string(ZQ_REPLAYS_DIR) + "/stage-03.txt";
    auto dumpAt = [&](int passes) {
        const testsupport::GameRun run =
            folder.Run("--headless --stage 3 --play '" + replay + "' --frames " +
                       std::to_string(passes) + " --dump-state -");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return json::parse(run.out, nullptr, false);
    };
    const json before = dumpAt(198), spawned = dumpAt(199), ran = dumpAt(200);
    ASSERT_TRUE(before["enemies"].is_array());
    EXPECT_TRUE(before["enemies"].empty()) << "the intro is still running on pass 198";
    EXPECT_EQ(spawned["scene"], "PlayRun");
    ASSERT_TRUE(spawned["enemies"].is_array());
    ASSERT_FALSE(spawned["enemies"].empty());
    ASSERT_EQ(spawned["enemies"].size(), ran["enemies"].size());
    for (size_t i = 0; i < spawned["enemies"].size(); ++i) {
        SCOPED_TRACE("enemy " + std::to_string(i));
        const int kind = spawned["enemies"][i]["kind"].get<int>();
        EXPECT_GE(kind, 1);
        EXPECT_LE(kind, 7);
        EXPECT_EQ(kind, ran["enemies"][i]["kind"].get<int>());
    }
}

class EnemyLifeTest : public testsupport::StageFixture {
   protected:
    EnemyRecord* EnemyAt(int index) {
        const ActorNode* node = Game().enemies ? Game().enemies->head : nullptr;
        for (int i = 0; node && i < index; ++i) node = node->next;
        return node ? TaskRecord<EnemyRecord>(node->actor) : nullptr;
    }
};

TEST_F(EnemyLifeTest, TheFirstFrameSetsUpEachKindWithoutMoving) {
    struct KindCase {
        char mark;
        int32_t kind, set, speed, direction, animIndex;
        TaskProc update;
    };
    const KindCase cases[] = {
        {'1', 1, 1, 8, 0, 0, EnemyWander},  {'2', 2, 6, 8, 0, 0, EnemyWander},
        {'3', 3, 5, 8, 1, 1, EnemyBounce},  {'4', 4, 5, 8, 0, 0, EnemyBounce},
        {'5', 5, 5, 16, 1, 3, EnemyBounce}, {'6', 6, 5, 16, 0, 2, EnemyBounce},
        {'7', 7, 7, 4, 0, 0, EnemyWander},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.mark);
        std::vector<std::string> rows = {"#####", "#P#?#", "###.#", "#####"};
        rows[1][3] = c.mark;
        Load(rows);
        Task* task = Game().enemies->head->actor;
        EnemyRecord* e = TaskRecord<EnemyRecord>(task);
        EXPECT_EQ(task->proc, EnemyInit);
        EXPECT_EQ(e->actor.drawTask, nullptr);

        Frames(1);
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->actor.anim, &Game().animSets[c.set]);
        EXPECT_EQ(e->actor.speed, c.speed);
        EXPECT_EQ(e->direction, c.direction);
        EXPECT_EQ(e->animIndex, c.animIndex);
        EXPECT_EQ(e->frame, 0);
        EXPECT_EQ(e->frameTimer, 0);
        EXPECT_EQ(e->pauseTimer, 0);
        EXPECT_EQ(task->proc, c.update);
        // It neither moves nor tests its box on its first frame.
        EXPECT_EQ(e->actor.x, 3 * EnemyStep);
        EXPECT_EQ(e->actor.y, EnemyStep);
        EXPECT_EQ(e->actor.moveX, 0);
        EXPECT_EQ(e->actor.moveY, 0);
        EXPECT_EQ(e->box.x, 0);
        EXPECT_EQ(e->box.y, 0);

        EXPECT_EQ(e->box.kind, HitKindEnemy);
        EXPECT_EQ(e->box.active, 1);
        EXPECT_EQ(e->box.offsetX, 80);
        EXPECT_EQ(e->box.offsetY, 80);
        EXPECT_EQ(e->box.width, 160);
        EXPECT_EQ(e->box.height, 160);
        EXPECT_EQ(e->box.owner, task);

        Task* draw = e->actor.drawTask;
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->proc, EnemyDraw);
        EXPECT_EQ(draw->priority, TaskPriority::EnemyDraw);
        EXPECT_EQ(TaskRecord<DrawTaskRecord>(draw)->owner, task);
    }
}

TEST_F(EnemyLifeTest, PausedEnemiesStandFrozenAndTestNoBox) {
    // A kind-3 enemy standing at the end of its corridor, and a kind-6 enemy in mid-step.
    Load({"#######",  //
          "#P###6#",  //
          "#####.#",  //
          "#3..#.#",  //
          "#####.#",  //
          "#######"});
    // Row by row: the kind-6 enemy was spawned first.
    EnemyRecord* walker = EnemyAt(0);
    EnemyRecord* stander = EnemyAt(1);
    ASSERT_NE(stander, nullptr);
    ASSERT_NE(walker, nullptr);
    // The kind-3 enemy reaches column 3 on frame 81 and stands from frame 82 for 12 frames.
    Frames(84);
    ASSERT_EQ(stander->actor.x, 3 * EnemyStep);
    ASSERT_EQ(stander->pauseTimer, 10);
    ASSERT_NE(walker->actor.moveY, 0);

    // The scene runs after the enemies, so the pause holds from the frame after the press.
    Frames(1, testsupport::PadButton1);
    ASSERT_EQ(Game().paused, 1);
    // A box that is tested gets the enemy's position and a fresh outcome; these marks would go.
    for (EnemyRecord* e : {stander, walker}) {
        e->box.x = -1;
        e->box.touching = 5;
    }
    EnemyRecord standerBefore, walkerBefore;
    std::memcpy(&standerBefore, stander, sizeof standerBefore);
    std::memcpy(&walkerBefore, walker, sizeof walkerBefore);
    Frames(30);
    EXPECT_EQ(std::memcmp(&standerBefore, stander, sizeof standerBefore), 0);
    EXPECT_EQ(std::memcmp(&walkerBefore, walker, sizeof walkerBefore), 0);

    Frames(1, testsupport::PadButton1);
    ASSERT_EQ(Game().paused, 0);
    Frames(1);
    EXPECT_EQ(stander->pauseTimer, standerBefore.pauseTimer - 1);
    // The kind-6 enemy was on its way back up.
    EXPECT_EQ(walker->actor.y, walkerBefore.actor.y - 16);
    for (EnemyRecord* e : {stander, walker}) {
        EXPECT_EQ(e->box.x, e->actor.x);
        EXPECT_EQ(e->box.touching, 0);
    }
}

TEST_F(EnemyLifeTest, TouchesThePlayerOnceTheBoxesMeetAndStaysOnTheStage) {
    // A kind-6 enemy walks down towards the player standing three tiles below it.
    Load({"###",  //
          "#6#",  //
          "#.#",  //
          "#.#",  //
          "#P#",  //
          "###"});
    EnemyRecord* e = EnemyAt(0);
    ASSERT_NE(e, nullptr);
    // 16 tenths per frame from y 320: at 1104 on frame 50 the boxes are 176 apart, on frame 51
    // at 1120 they meet edge to edge.
    Frames(50);
    EXPECT_EQ(e->actor.y, 1104);
    EXPECT_EQ(e->box.y, 1104);
    EXPECT_EQ(e->box.touching, 0);
    Frames(1);
    EXPECT_EQ(e->actor.y, 1120);
    EXPECT_EQ(e->box.y, 1120);
    EXPECT_EQ(e->box.touching, 1);
    EXPECT_EQ(e->box.other, Game().playerBox);
    Frames(1);
    EXPECT_EQ(Game().enemies->count, 1);
    EXPECT_EQ(e->box.touching, 1);
}

TEST_F(EnemyLifeTest, TheDrawTaskDrawsTheCurrentCellAtTheEnemyUntilItHasNoOwner) {
    // A kind-1 enemy walled in on every side stays on its tile for good.
    Load({"#########",  //
          "#P#######",  //
          "#########",  //
          "#########",  //
          "#####1###",  //
          "#########"});
    EnemyRecord* e = EnemyAt(0);
    ASSERT_NE(e, nullptr);
    // Past the opening wipe.
    Frames(60);
    ASSERT_EQ(e->actor.x, 5 * EnemyStep);

    int width = 0, height = 0;
    ASSERT_TRUE(plat::ImageSize(Loop().surface, &width, &height));
    const AnimSet* set = e->actor.anim;
    ASSERT_NE(set, nullptr);
    int sheetWidth = 0, sheetHeight = 0;
    ASSERT_TRUE(plat::ImageSize(set->image, &sheetWidth, &sheetHeight));
    // The sprite's opaque pixels, found in the surface at the enemy's place on screen.
    auto matching = [&](int* opaque) {
        const AnimFrame& cell = set->anims[e->animIndex].frames[e->frame];
        const uint32_t* sheet = plat::ImagePixels(set->image);
        const uint32_t* screen = plat::ImagePixels(Loop().surface);
        const int left = e->actor.x / 10 - Game().cameraX, top = e->actor.y / 10 - Game().cameraY;
        int same = 0;
        *opaque = 0;
        for (int y = 0; y < set->cellHeight; ++y) {
            for (int x = 0; x < set->cellWidth; ++x) {
                const uint32_t p = sheet[(cell.srcY + y) * sheetWidth + cell.srcX + x];
                if ((p >> 24) != 0xFF || (p & 0xFFFFFF) == 0x008080) continue;
                if (left + x < 0 || left + x >= width || top + y < 0 || top + y >= height) continue;
                ++*opaque;
                same += (screen[(top + y) * width + left + x] == p);
            }
        }
        return same;
    };
    int opaque = 0;
    const int drawn = matching(&opaque);
    ASSERT_GT(opaque, 20);
    EXPECT_EQ(drawn, opaque);

    TaskRecord<DrawTaskRecord>(e->actor.drawTask)->owner = nullptr;
    Frames(1);
    EXPECT_LT(matching(&opaque), opaque / 2);
}

}  // namespace
