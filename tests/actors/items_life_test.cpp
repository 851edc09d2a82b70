// The goal, collectibles and bonus items on the stage: how each sets itself up on its first
// frame, how close the player must come to touch it, and the freeze while the game is paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "actors/items.h"
#include "core/task.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

using testsupport::PadButton1;

struct ItemRow {
    char mark;
    const char* what;
    int set;
    int32_t animIndex;
    int32_t kind;
    int32_t offset, size;
    int32_t reach;  // how far the player's position may be on each axis and still touch
    TaskProc init, update, draw;
    uint32_t priority, drawPriority;
};

const ItemRow itemRows[] = {
    {'G', "goal", 3, 0, HitKindGoal, 90, 140, 150, GoalInit, GoalUpdate, ActorDraw,
     TaskPriority::Goal, TaskPriority::GoalDraw},
    {'k', "pickaxe", 4, 0, HitKindPickaxe, 40, 240, 200, BonusItemInit, ItemUpdate, ActorDraw,
     TaskPriority::BonusItem, TaskPriority::BonusItemDraw},
    {'t', "treasure 1000", 4, 1, HitKindTreasure1000, 40, 240, 200, BonusItemInit, ItemUpdate,
     ActorDraw, TaskPriority::BonusItem, TaskPriority::BonusItemDraw},
    {'T', "treasure 3000", 4, 2, HitKindTreasure3000, 40, 240, 200, BonusItemInit, ItemUpdate,
     ActorDraw, TaskPriority::BonusItem, TaskPriority::BonusItemDraw},
    {'*', "collectible", 2, 0, HitKindCollectible, 40, 240, 200, CollectibleInit, ItemUpdate,
     CollectibleDraw, TaskPriority::Collectible, TaskPriority::CollectibleDraw},
};

class ItemLifeTest : public testsupport::StageFixture {
   protected:
    // The one actor the row's mark spawned.
    Task* Spawned(const ItemRow& row) {
        const ActorList* list = nullptr;
        if (row.init == GoalInit) return Game().goal;
        list = row.init == CollectibleInit ? Game().collectibles : Game().bonusItems;
        return list && list->head ? list->head->actor : nullptr;
    }
    // A map with the player at the left, the item in the middle of a floor room and, unless the
    // item is one, a collectible in a far corner so that the goal stays closed.
    void LoadWith(const ItemRow& row) {
        std::vector<std::string> rows = {"###########", "#P........#", "#.........#",
                                         "#.........#", "#.........#", "#.........#",
                                         "#........*#", "###########"};
        rows[3][5] = row.mark;
        Load(rows);
    }
};

TEST_F(ItemLifeTest, EachActorSetsItselfUpOnItsFirstFrameAsItsRowSays) {
    for (const ItemRow& row : itemRows) {
        SCOPED_TRACE(row.what);
        LoadWith(row);
        Task* task = Spawned(row);
        ASSERT_NE(task, nullptr);
        ItemRecord* item = TaskRecord<ItemRecord>(task);
        EXPECT_EQ(task->proc, row.init);
        EXPECT_EQ(task->priority, row.priority);
        EXPECT_EQ(item->actor.drawTask, nullptr);

        Frames(1);
        EXPECT_EQ(task->proc, row.update);
        EXPECT_EQ(item->actor.anim, &Game().animSets[row.set]);
        EXPECT_EQ(item->actor.speed, 0);
        EXPECT_EQ(item->animIndex, row.animIndex);
        EXPECT_EQ(item->frame, 0);
        EXPECT_EQ(item->frameTimer, 0);
        EXPECT_EQ(item->glow, 0);
        const HitBox& box = item->box;
        EXPECT_EQ(box.active, 1);
        EXPECT_EQ(box.kind, row.kind);
        EXPECT_EQ(box.offsetX, row.offset);
        EXPECT_EQ(box.offsetY, row.offset);
        EXPECT_EQ(box.width, row.size);
        EXPECT_EQ(box.height, row.size);
        EXPECT_EQ(box.owner, task);
        // The set-up frame neither animates nor tests the box.
        EXPECT_EQ(box.x, 0);
        EXPECT_EQ(box.y, 0);
        Task* draw = item->actor.drawTask;
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->proc, row.draw);
        EXPECT_EQ(draw->priority, row.drawPriority);
        EXPECT_EQ(TaskRecord<DrawTaskRecord>(draw)->owner, task);

        // From the next frame on it stands where the loader put it, animates and tests.
        Frames(1);
        EXPECT_EQ(item->actor.x, 5 * 320);
        EXPECT_EQ(item->actor.y, 3 * 320);
        EXPECT_EQ(item->actor.moveX, 0);
        EXPECT_EQ(item->actor.moveY, 0);
        EXPECT_EQ(box.x, item->actor.x);
        EXPECT_EQ(box.y, item->actor.y);
        EXPECT_EQ(item->animIndex, row.animIndex);
        // One advance: the timer counts it, or the frame turns when the duration is 0.
        EXPECT_EQ(item->frameTimer + item->frame, 1);
        EXPECT_EQ(item->glow, row.init == GoalInit ? 0 : 5);
    }
}

// The player's box is put at a distance from the item, as the player's last update left it;
// the item's test in the next frame decides. Contact means the player takes an item, so each
// case starts from a fresh stage.
TEST_F(ItemLifeTest, ThePlayerTouchesEachUpToItsReachOnBothAxes) {
    struct Offset {
        int32_t dx, dy;
        bool touches;
    };
    for (const ItemRow& row : itemRows) {
        const int32_t r = row.reach;
        const Offset offsets[] = {
            {r, 0, true},      {-r, 0, true},      {0, r, true},      {0, -r, true},
            {r, -r, true},     {-r, r, true},      {r + 1, 0, false}, {-r - 1, 0, false},
            {0, r + 1, false}, {0, -r - 1, false}, {r, r + 1, false}, {r + 1, -r, false},
        };
        for (const Offset& o : offsets) {
            SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(o.dx) + ", " +
                         std::to_string(o.dy));
            LoadWith(row);
            Frames(1);
            ItemRecord* item = TaskRecord<ItemRecord>(Spawned(row));
            PlayerRecord* player = Player();
            player->actor.x = item->actor.x + o.dx;
            player->actor.y = item->actor.y + o.dy;
            Game().playerBox->x = player->actor.x;
            Game().playerBox->y = player->actor.y;
            Frames(1);
            // A taken item's record stays readable: its slot is free but not reused yet.
            EXPECT_EQ(item->box.touching, o.touches ? 1 : 0);
            EXPECT_EQ(item->box.other, o.touches ? &player->box : nullptr);
        }
    }
}

TEST_F(ItemLifeTest, PausedItemsFreezeAndStopTestingWhileTheGoalGoesOn) {
    Load({
        "###########",
        "#P........#",
        "#.k.t.T...#",
        "#.........#",
        "#..*G.....#",
        "###########",
    });
    Frames(5);
    Frames(1, PadButton1);
    ASSERT_EQ(Game().paused, 1);

    std::vector<ItemRecord*> items;
    for (const ActorList* list : {Game().bonusItems, Game().collectibles}) {
        for (const ActorNode* n = list->head; n; n = n->next) {
            items.push_back(TaskRecord<ItemRecord>(n->actor));
        }
    }
    ASSERT_EQ(items.size(), 4u);
    std::vector<ItemRecord> frozen;
    for (ItemRecord* item : items) frozen.push_back(*item);
    ItemRecord* goal = TaskRecord<ItemRecord>(Game().goal);
    const AnimSeq& closed = Game().animSets[3].anims[0];
    const int32_t cycle = closed.frameCount * (closed.duration + 1);
    const int32_t goalAt = goal->frame * (closed.duration + 1) + goal->frameTimer;

    // Put the player's box within reach of both the collectible and the goal beside it: only
    // the goal notices.
    ItemRecord* collectible = items[3];
    ASSERT_EQ(goal->actor.x - collectible->actor.x, 320);
    Game().playerBox->x = collectible->actor.x + 180;
    Game().playerBox->y = collectible->actor.y;

    Frames(23);
    EXPECT_EQ(Game().paused, 1);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(items[i]->animIndex, frozen[i].animIndex);
        EXPECT_EQ(items[i]->frame, frozen[i].frame);
        EXPECT_EQ(items[i]->frameTimer, frozen[i].frameTimer);
        EXPECT_EQ(items[i]->glow, frozen[i].glow);
        EXPECT_EQ(items[i]->box.touching, 0);
        EXPECT_EQ(items[i]->actor.drawTask->inUse, 1);
    }
    // The goal ran 23 advances of its closed door and tested its box.
    EXPECT_EQ(goal->frame * (closed.duration + 1) + goal->frameTimer, (goalAt + 23) % cycle);
    EXPECT_EQ(goal->box.touching, 1);
    EXPECT_EQ(goal->box.x, goal->actor.x);

    // Unpaused, each item goes on from where it stopped.
    Game().playerBox->x = Player()->actor.x;
    Game().playerBox->y = Player()->actor.y;
    Frames(1, PadButton1);
    ASSERT_EQ(Game().paused, 0);
    Frames(1);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(items[i]->glow, frozen[i].glow + 5 > 64 ? 0 : frozen[i].glow + 5);
        const AnimSeq& seq = items[i]->actor.anim->anims[items[i]->animIndex];
        const bool turned = frozen[i].frameTimer + 1 > seq.duration;
        EXPECT_EQ(items[i]->frameTimer, turned ? 0 : frozen[i].frameTimer + 1);
        EXPECT_EQ(items[i]->frame,
                  turned ? (frozen[i].frame + 1) % seq.frameCount : frozen[i].frame);
    }
}

}  // namespace
