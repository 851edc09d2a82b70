// Hit boxes against the player's box: the touching distances of each kind, the boxes that never
// touch, and several actors testing in one frame.
#include <gtest/gtest.h>

#include <vector>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "core/task.h"
#include "state/game_state.h"

namespace {

// Builds an active square box: the same offset goes into both axes and the same size into both
// width and height.
HitBox Box(int32_t kind, int32_t offset, int32_t size, int32_t x, int32_t y) {
    HitBox box{};
    box.active = 1;
    box.kind = kind;
    box.x = x;
    box.y = y;
    box.offsetX = offset;
    box.offsetY = offset;
    box.width = size;
    box.height = size;
    return box;
}
// The player's box uses the same offset and size as an enemy's (80 and 160).
HitBox PlayerBox(int32_t x, int32_t y) {
    return Box(HitKindPlayer, 80, 160, x, y);
}

class HitBoxContact : public ::testing::Test {
   protected:
    // Points the game at this fixture's own player box so each test can read and reset it;
    // TearDown puts the saved pointer back for later tests.
    void SetUp() override {
        saved_ = Game().playerBox;
        player_ = PlayerBox(1000, 2000);
        Game().playerBox = &player_;
    }
    void TearDown() override { Game().playerBox = saved_; }

    // Lives in the fixture, so its address can be compared with what HitBoxTest writes into
    // `other`.
    HitBox player_{};
    HitBox* saved_ = nullptr;
};

// One contact case: the actor's box kind, offset and size, its offset from the player's position,
// and whether the two should touch.
struct Distance {
    const char* what;
    int32_t kind, offset, size;
    int32_t dx, dy;
    bool touches;
};

// Positions relative to the player's; the boxes of each kind are the ones their actors set.
TEST_F(HitBoxContact, ActorsTouchThePlayerUpToTheirKindsDistance) {
    // Each kind gets its last touching distance and its first miss: enemy 160 touches and 170
    // misses, collectible 200 and 201, goal 150 and 151. The limit itself counts as touching, on
    // either axis and on the diagonal.
    const std::vector<Distance> cases = {
        {"enemy right, edges meeting", HitKindEnemy, 80, 160, 160, 0, true},
        {"enemy right, 10 apart", HitKindEnemy, 80, 160, 170, 0, false},
        {"enemy left, edges meeting", HitKindEnemy, 80, 160, -160, 0, true},
        {"enemy above, 10 apart", HitKindEnemy, 80, 160, 0, -170, false},
        {"enemy on the diagonal", HitKindEnemy, 80, 160, -160, 160, true},
        {"enemy on the player", HitKindEnemy, 80, 160, 0, 0, true},
        {"collectible at 200", HitKindCollectible, 40, 240, 200, -200, true},
        {"collectible at 201", HitKindCollectible, 40, 240, 201, 0, false},
        {"pickaxe below at 200", HitKindPickaxe, 40, 240, 0, 200, true},
        {"treasure below at 210", HitKindTreasure3000, 40, 240, 0, 210, false},
        {"goal at 150", HitKindGoal, 90, 140, -150, 150, true},
        {"goal at 151", HitKindGoal, 90, 140, 151, 0, false},
        {"goal below at 160", HitKindGoal, 90, 140, 0, 160, false},
    };
    for (const Distance& c : cases) {
        // Reset for every case, because a touch writes `touching` and `other` into the player's
        // box too.
        player_ = PlayerBox(1000, 2000);
        HitBox actor = Box(c.kind, c.offset, c.size, 1000 + c.dx, 2000 + c.dy);
        HitBoxTest(&actor);
        // A contact is recorded on both boxes, each pointing at the other.
        EXPECT_EQ(actor.touching, c.touches ? 1 : 0) << c.what;
        EXPECT_EQ(actor.other, c.touches ? &player_ : nullptr) << c.what;
        EXPECT_EQ(player_.touching, c.touches ? 1 : 0) << c.what;
        EXPECT_EQ(player_.other, c.touches ? &actor : nullptr) << c.what;
    }
}

TEST_F(HitBoxContact, InactiveOrFlatBoxesNeverTouchAndKeepTheirOthers) {
    // Stands for a contact made earlier in the frame: a box that cannot touch must clear
    // `touching` but keep this `other`.
    HitBox earlier = Box(HitKindCollectible, 40, 240, 0, 0);
    struct Case {
        const char* what;
        int32_t actorActive, playerActive, playerWidth, playerHeight;
    };
    const std::vector<Case> cases = {
        {"actor inactive", 0, 1, 160, 160},
        {"player inactive", 1, 0, 160, 160},
        {"player without width", 1, 1, 0, 160},
        {"player of negative height", 1, 1, 160, -5},
    };
    for (const Case& c : cases) {
        player_ = PlayerBox(1000, 2000);
        player_.active = c.playerActive;
        player_.width = c.playerWidth;
        player_.height = c.playerHeight;
        // Set to 1 beforehand, so that a 0 afterwards shows HitBoxTest cleared it.
        player_.touching = 1;
        player_.other = &earlier;
        HitBox actor = Box(HitKindEnemy, 80, 160, 1000, 2000);
        actor.active = c.actorActive;
        actor.touching = 1;
        actor.other = &earlier;
        HitBoxTest(&actor);
        EXPECT_EQ(actor.touching, 0) << c.what;
        EXPECT_EQ(player_.touching, 0) << c.what;
        EXPECT_EQ(actor.other, &earlier) << c.what;
        EXPECT_EQ(player_.other, &earlier) << c.what;
    }
}

// Both pickups overlap the player, so the second one overwrites the player's `other`. The far
// enemy misses and leaves that contact in place, while its own `other` stays null.
TEST_F(HitBoxContact, AMissLeavesAnEarlierContactOfTheFrameInThePlayersBox) {
    HitBox first = Box(HitKindCollectible, 40, 240, 1000, 2000);
    HitBox second = Box(HitKindPickaxe, 40, 240, 1100, 2000);
    HitBox far = Box(HitKindEnemy, 80, 160, 5000, 2000);
    HitBoxTest(&first);
    HitBoxTest(&second);
    HitBoxTest(&far);
    EXPECT_EQ(player_.other, &second);
    EXPECT_EQ(player_.touching, 1);
    EXPECT_EQ(first.other, &player_);
    EXPECT_EQ(far.touching, 0);
    EXPECT_EQ(far.other, nullptr);
}

// With no player box, the actor's stale `touching` is still cleared. A null actor must return
// without touching anything.
TEST_F(HitBoxContact, WithoutAPlayerNothingTouches) {
    Game().playerBox = nullptr;
    HitBox actor = Box(HitKindEnemy, 80, 160, 1000, 2000);
    actor.touching = 1;
    HitBoxTest(&actor);
    EXPECT_EQ(actor.touching, 0);
    HitBoxTest(nullptr);
}

// The first pair lies at opposite ends of the int32 range, so their difference does not fit in 32
// bits. The second pair is 100 apart on x and 90 on y, which is within the enemy's reach of 160.
TEST_F(HitBoxContact, BoxesAtTheEndsOfTheMapDoNotOverflow) {
    player_ = PlayerBox(INT32_MAX - 100, INT32_MAX - 100);
    HitBox actor = Box(HitKindEnemy, 80, 160, INT32_MIN, INT32_MIN);
    HitBoxTest(&actor);
    EXPECT_EQ(actor.touching, 0);
    actor = Box(HitKindEnemy, 80, 160, INT32_MAX - 200, INT32_MAX - 10);
    HitBoxTest(&actor);
    EXPECT_EQ(actor.touching, 1);
}

// Two collectibles overlap the player in one frame: the one that runs later in the ring is taken
// in that frame, the other on the next. The ring runs the collectibles before the player.
std::vector<Task*> taken;
// Global so that PlayerTakes, a plain task proc, can take the collectible out of the list.
ActorList* pickups = nullptr;

// Moves the box to the actor's position before each test, as the stage's collectibles do.
void CollectibleUpdate(Task* task) {
    ItemRecord* item = TaskRecord<ItemRecord>(task);
    item->box.x = item->actor.x;
    item->box.y = item->actor.y;
    HitBoxTest(&item->box);
}

// Handles at most one contact per frame, the last one written into the player's box. It then
// clears that contact so the next frame starts empty.
void PlayerTakes(Task*) {
    HitBox* box = Game().playerBox;
    if (box->other != nullptr) {
        taken.push_back(box->other->owner);
        ActorTakeOut(pickups, box->other->owner);
    }
    box->touching = 0;
    box->other = nullptr;
}

TEST_F(HitBoxContact, OfTwoContactsInOneFrameTheLaterIsHandledFirst) {
    TaskPoolInit([](Task*) {});
    taken.clear();
    pickups = ActorListCreate();
    std::vector<Task*> collectibles;
    // The collectible at 1100 is created first and the one at 900 second; both are within 200 of
    // the player at 1000.
    for (int32_t x : {1100, 900}) {
        Task* task = TaskCreate(CollectibleUpdate, TaskPriority::Collectible);
        ASSERT_NE(task, nullptr);
        ItemRecord* item = TaskRecord<ItemRecord>(task);
        item->actor.x = x;
        item->actor.y = 2000;
        item->box = Box(HitKindCollectible, 40, 240, 0, 0);
        item->box.owner = task;
        ActorListAppend(pickups, task);
        collectibles.push_back(task);
    }
    ASSERT_NE(TaskCreate(PlayerTakes, TaskPriority::Player), nullptr);

    // In the first run both collectibles touch; the one at 900 tests last, so it is taken. The
    // second run takes the other one and frees its task. The third run finds nothing left to take.
    TaskRingRun();
    EXPECT_EQ(taken, (std::vector<Task*>{collectibles[1]}));
    EXPECT_EQ(pickups->count, 1);
    TaskRingRun();
    EXPECT_EQ(taken, (std::vector<Task*>{collectibles[1], collectibles[0]}));
    EXPECT_EQ(pickups->count, 0);
    EXPECT_EQ(collectibles[0]->inUse, 0);
    TaskRingRun();
    EXPECT_EQ(taken.size(), 2u);
    ActorListFree(pickups);
    pickups = nullptr;
}

}  // namespace
