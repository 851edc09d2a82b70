/*
 * Checks the task ring built on a fixed pool. Tasks run in ascending priority after the root, and
 * equal priorities run in creation order. Each task proc appends its name, kept in the task's work
 * area, to a global trace that RunOnce clears and then returns after one pass. The tests also
 * cover a full pool, reuse of a killed slot, kills and creations made while a pass runs, and kills
 * that change nothing.
 */
#include "core/task.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The names in the order their tasks ran during the latest pass.
std::vector<std::string> trace;

struct Label {
    char name[16];
};

void RecordName(Task* task) {
    trace.emplace_back(TaskRecord<Label>(task)->name);
}
void RootRecord(Task*) {
    trace.emplace_back("root");
}

// snprintf cuts names longer than 15 characters, so the Label array always stays terminated.
Task* Make(const char* name, uint32_t priority, TaskProc proc = RecordName) {
    Task* t = TaskCreate(proc, priority);
    EXPECT_NE(t, nullptr);
    if (t) std::snprintf(TaskRecord<Label>(t)->name, sizeof(Label::name), "%s", name);
    return t;
}

std::vector<std::string> RunOnce() {
    trace.clear();
    TaskRingRun();
    return trace;
}

class TaskRingTest : public ::testing::Test {
   protected:
    // TaskPoolInit puts the root in slot 0, which runs first in every pass shown here.
    void SetUp() override { TaskPoolInit(RootRecord); }
};

using Names = std::vector<std::string>;

TEST_F(TaskRingTest, RunsInAscendingPriorityAndEqualPrioritiesInCreationOrder) {
    Make("close", 0xFFFFFFFF);
    Make("A", 0x30000);
    Make("B", 0x30000);
    Make("player", 0x13000);
    Make("C", 0x30000);
    Make("draw", 0x65000);
    Make("late", 0xFFFFFFFF);
    // The three 0x30000 tasks keep their creation order, and "close" runs before "late" at equal
    // 0xFFFFFFFF.
    EXPECT_EQ(RunOnce(), (Names{"root", "player", "A", "B", "C", "draw", "close", "late"}));
}

TEST_F(TaskRingTest, FullPoolRefusesAndAKilledSlotIsReusedWithAZeroWorkArea) {
    std::vector<Task*> tasks;
    // The count starts at 1 because slot 0 already holds the root.
    for (int i = 1; i < TaskPoolSize; ++i) {
        Task* t = TaskCreate(RecordName, 0x100 + i);
        ASSERT_NE(t, nullptr) << i;
        tasks.push_back(t);
    }
    EXPECT_EQ(TaskCreate(RecordName, 0x500), nullptr);
    Task* victim = tasks[40];
    // Marking the work area shows that TaskCreate zeroes a reused slot.
    std::memset(victim->work, 0xAB, sizeof victim->work);
    TaskKill(victim);
    Task* reused = TaskCreate(RecordName, 0x500);
    EXPECT_EQ(reused, victim);
    for (unsigned char b : reused->work) ASSERT_EQ(b, 0);
    // The ring still visits every live task once: the root and 127 others.
    int count = 0;
    Task* p = &TaskPool()[0];
    do {
        ++count;
        p = p->next;
    } while (p != &TaskPool()[0]);
    EXPECT_EQ(count, TaskPoolSize);
}

Task* victimOfKiller = nullptr;
void KillNext(Task* task) {
    trace.emplace_back("killer");
    // The victim dies before its own turn, so it never runs. On the second pass this kills an
    // already free slot, which does nothing.
    TaskKill(victimOfKiller);
    (void)task;
}
void KillSelf(Task* task) {
    trace.emplace_back("self");
    TaskKill(task);
}
void CreateLaterAndEarlier(Task* task) {
    RecordName(task);
    // Switching the proc keeps the maker from creating more tasks on the next pass.
    task->proc = RecordName;
    Make("later", 0x40000);
    Make("earlier", 0x100);
}

TEST_F(TaskRingTest, KillsAndCreationsDuringAPassFollowTheRing) {
    Make("first", 0x1000);
    Make("killer", 0x2000, KillNext);
    victimOfKiller = Make("victim", 0x3000);
    Make("self", 0x4000, KillSelf);
    Make("after-self", 0x5000);
    EXPECT_EQ(RunOnce(), (Names{"root", "first", "killer", "self", "after-self"}));
    EXPECT_EQ(RunOnce(), (Names{"root", "first", "killer", "after-self"}));

    TaskPoolInit(RootRecord);
    Make("maker", 0x30000, CreateLaterAndEarlier);
    // A task inserted after the running one runs in the same pass; one before it, next pass.
    EXPECT_EQ(RunOnce(), (Names{"root", "maker", "later"}));
    EXPECT_EQ(RunOnce(), (Names{"root", "earlier", "maker", "later"}));
}

TEST_F(TaskRingTest, KillingTheRootAFreeSlotOrNothingChangesNothing) {
    Task* a = Make("a", 0x10);
    Make("b", 0x20);
    TaskKill(a);
    // Killing a free slot, the root or nullptr leaves the ring as it was.
    TaskKill(a);  // already free
    TaskKill(&TaskPool()[0]);
    TaskKill(nullptr);
    EXPECT_EQ(RunOnce(), (Names{"root", "b"}));
}

}  // namespace
