// Actor lists and the ends of an actor: removal anywhere in a list, clearing (which kills each
// actor with its draw task), freeing (which kills nothing) and taking a single actor out.
#include "actors/actor_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "core/task.h"

namespace {

std::vector<std::string> ran;

struct Name {
    Actor actor;
    char name[8];
};

void Say(Task* task) {
    ran.emplace_back(TaskRecord<Name>(task)->name);
}
void SayDraw(Task* task) {
    Task* owner = TaskRecord<DrawTaskRecord>(task)->owner;
    ran.emplace_back(std::string("draw ") + TaskRecord<Name>(owner)->name);
}

class ActorListTest : public ::testing::Test {
   protected:
    void SetUp() override {
        TaskPoolInit([](Task*) {});
        list_ = ActorListCreate();
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override { ActorListFree(list_); }

    // An actor with its draw task, as an actor's first update leaves it.
    Task* Spawn(const char* name, bool withDraw = true) {
        Task* actor = TaskCreate(Say, TaskPriority::Enemy);
        EXPECT_NE(actor, nullptr);
        std::snprintf(TaskRecord<Name>(actor)->name, sizeof(Name::name), "%s", name);
        if (withDraw) {
            Task* draw = TaskCreate(SayDraw, TaskPriority::EnemyDraw);
            EXPECT_NE(draw, nullptr);
            TaskRecord<DrawTaskRecord>(draw)->owner = actor;
            TaskRecord<Actor>(actor)->drawTask = draw;
        }
        return actor;
    }
    std::vector<std::string> RunFrame() {
        ran.clear();
        TaskRingRun();
        return ran;
    }
    // The actors from head to tail, checked against the walk from tail to head and the count.
    std::vector<Task*> Contents() const {
        std::vector<Task*> forward, backward;
        for (ActorNode* n = list_->head; n != nullptr; n = n->next) forward.push_back(n->actor);
        for (ActorNode* n = list_->tail; n != nullptr; n = n->prev)
            backward.insert(backward.begin(), n->actor);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(list_->count, static_cast<int32_t>(forward.size()));
        if (list_->head != nullptr) {
            EXPECT_EQ(list_->head->prev, nullptr);
        }
        if (list_->tail != nullptr) {
            EXPECT_EQ(list_->tail->next, nullptr);
        }
        return forward;
    }

    ActorList* list_ = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(ActorListTest, RemovalAtHeadMiddleTailOrOfAMissingActorKeepsTheLinks) {
    struct Case {
        const char* what;
        int removed;  // index into a, b, c; 3 = an actor not in the list
        std::vector<int> left;
    };
    const std::vector<Case> cases = {
        {"head", 0, {1, 2}}, {"middle", 1, {0, 2}}, {"tail", 2, {0, 1}}, {"missing", 3, {0, 1, 2}}};
    for (const Case& c : cases) {
        ActorListFree(list_);
        SetUp();
        std::vector<Task*> actors = {Spawn("a"), Spawn("b"), Spawn("c"), Spawn("d")};
        for (int i = 0; i < 3; ++i) ActorListAppend(list_, actors[i]);
        ActorListRemove(list_, actors[c.removed]);
        std::vector<Task*> expected;
        for (int i : c.left) expected.push_back(actors[i]);
        EXPECT_EQ(Contents(), expected) << c.what;
        // Removal kills nothing.
        EXPECT_EQ(RunFrame(), (Names{"a", "b", "c", "d", "draw a", "draw b", "draw c", "draw d"}))
            << c.what;
    }
}

TEST_F(ActorListTest, RemovingTheOnlyNodeOrFromAnEmptyListLeavesItEmpty) {
    Task* only = Spawn("a");
    ActorListRemove(list_, only);
    EXPECT_EQ(list_->count, 0);
    ActorListAppend(list_, only);
    ActorListRemove(list_, only);
    EXPECT_EQ(list_->head, nullptr);
    EXPECT_EQ(list_->tail, nullptr);
    EXPECT_EQ(list_->count, 0);
    ActorListRemove(nullptr, only);
    // The emptied list takes actors again.
    ActorListAppend(list_, only);
    EXPECT_EQ(Contents(), std::vector<Task*>{only});
}

TEST_F(ActorListTest, AnActorListedTwiceLosesOnlyItsFirstNodeAtATime) {
    Task* a = Spawn("a");
    Task* b = Spawn("b");
    for (Task* t : {a, b, a}) ActorListAppend(list_, t);
    ActorListRemove(list_, a);
    EXPECT_EQ(Contents(), (std::vector<Task*>{b, a}));
    ActorListRemove(list_, a);
    EXPECT_EQ(Contents(), std::vector<Task*>{b});
}

TEST_F(ActorListTest, ClearingKillsEachActorWithItsDrawTaskAndKeepsTheList) {
    Task* a = Spawn("a");
    Task* b = Spawn("b", false);
    Task* c = Spawn("c");
    Spawn("outside");
    for (Task* t : {a, b, c}) ActorListAppend(list_, t);
    ActorListAppend(list_, nullptr);
    ActorListClear(list_);
    EXPECT_EQ(Contents(), std::vector<Task*>{});
    EXPECT_EQ(list_->head, nullptr);
    EXPECT_EQ(RunFrame(), (Names{"outside", "draw outside"}));
    EXPECT_EQ(TaskRecord<Actor>(a)->drawTask, nullptr);

    ActorListAppend(list_, Spawn("next"));
    EXPECT_EQ(list_->count, 1);
}

TEST_F(ActorListTest, ClearingAnEmptyOrMissingListKillsNothing) {
    Spawn("a");
    ActorListClear(list_);
    ActorListClear(nullptr);
    EXPECT_EQ(Contents(), std::vector<Task*>{});
    EXPECT_EQ(RunFrame(), (Names{"a", "draw a"}));
}

TEST_F(ActorListTest, FreeingKillsNothing) {
    ActorListAppend(list_, Spawn("a"));
    ActorListAppend(list_, Spawn("b"));
    ActorListFree(list_);
    list_ = nullptr;
    ActorListFree(nullptr);
    EXPECT_EQ(RunFrame(), (Names{"a", "b", "draw a", "draw b"}));
}

using ActorEndTest = ActorListTest;

TEST_F(ActorEndTest, KillTakesTheDrawTaskWithTheActor) {
    Task* a = Spawn("a");
    Task* lone = Spawn("lone", false);
    Spawn("b");
    ActorKill(a);
    ActorKill(lone);
    ActorKill(nullptr);
    EXPECT_EQ(RunFrame(), (Names{"b", "draw b"}));
    EXPECT_EQ(a->inUse, 0);
    EXPECT_EQ(TaskRecord<Actor>(a)->drawTask, nullptr);
}

TEST_F(ActorEndTest, TakingOutRemovesTheNodeAndKillsBothTasks) {
    Task* a = Spawn("a");
    Task* b = Spawn("b");
    Task* stray = Spawn("stray");
    ActorListAppend(list_, a);
    ActorListAppend(list_, b);
    ActorTakeOut(list_, b);
    EXPECT_EQ(Contents(), std::vector<Task*>{a});
    EXPECT_EQ(RunFrame(), (Names{"a", "stray", "draw a", "draw stray"}));
    // Not in the list: still killed, the list unchanged.
    ActorTakeOut(list_, stray);
    ActorTakeOut(list_, nullptr);
    EXPECT_EQ(Contents(), std::vector<Task*>{a});
    EXPECT_EQ(RunFrame(), (Names{"a", "draw a"}));
}

}  // namespace
