// The task ring: the whole game runs as small cooperative tasks kept in one fixed pool. The tasks
// in use form a ring, doubly linked and kept in ascending priority, headed by the root task of
// priority 0 in slot 0; each frame the main loop walks the ring once and calls every task's
// procedure with the task itself. Priorities therefore fix the order of work within a frame.
// Nothing is allocated: a task ends by having its slot marked free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

struct Task;
using TaskProc = void (*)(Task* task);

constexpr int TaskPoolSize = 128;
constexpr size_t TaskWorkSize = 1024;

struct Task {
    TaskProc proc;
    Task* next;  // the following task in the ring; the last task's next is the root
    Task* prev;
    int32_t inUse;
    uint32_t priority;                                           // 0 only for the root
    alignas(std::max_align_t) unsigned char work[TaskWorkSize];  // the task's own record
};

// The running session's pool (core/core_session.h). Slot 0 is the root. The links, inUse and
// priority are written only by the procedures below; a task's work area by the task's owner
// (through TaskRecord), and its proc by the task itself or its owner.
using TaskPoolSlots = Task[TaskPoolSize];
extern thread_local constinit TaskPoolSlots* currentTaskPool;
inline TaskPoolSlots& TaskPool() {
    return *currentTaskPool;
}

// Priorities of the game's tasks: the order of work within a frame.
namespace TaskPriority {
constexpr uint32_t Root = 0;
constexpr uint32_t Goal = 0x10000;
constexpr uint32_t BonusItem = 0x10500;
constexpr uint32_t Collectible = 0x11000;
constexpr uint32_t Enemy = 0x12000;
constexpr uint32_t Player = 0x13000;
constexpr uint32_t Scene = 0x30000;
constexpr uint32_t GoalDraw = 0x65000;
constexpr uint32_t BonusItemDraw = 0x65100;
constexpr uint32_t CollectibleDraw = 0x65200;
constexpr uint32_t EnemyDraw = 0x65300;
constexpr uint32_t PlayerDraw = 0x65400;
// The actors' draw tasks lie between these two: they only draw, and change nothing the rules see.
constexpr uint32_t ActorDrawFirst = GoalDraw;
constexpr uint32_t ActorDrawLast = PlayerDraw;
constexpr uint32_t Hud = 0x70000;
constexpr uint32_t Transition = 0x75000;
constexpr uint32_t PauseOverlay = 0x80000;
constexpr uint32_t FrameClose = 0xFFFFFFFF;
}  // namespace TaskPriority

// Frees every slot, zeroes every work area and makes the root (priority 0, alone in the ring).
void TaskPoolInit(TaskProc rootProc);

// Takes the lowest free slot and links it after every task of lower or equal priority, so among
// equal priorities the newcomer runs last. Its work area is zero. nullptr when all slots are in
// use; nothing changes then, and the caller must cope.
Task* TaskCreate(TaskProc proc, uint32_t priority);

// Unlinks the task and frees its slot. Its fields stay readable until the slot is reused, so a
// procedure that killed its own task may go on reading its record, and a walk in progress goes on
// from the killed task's next. Killing the root, a free slot or nullptr does nothing.
void TaskKill(Task* task);

// Which tasks a pass of the ring calls: every one, or (for a game that draws nothing) every one
// but the actors' draw tasks, which keep their slots and places so the ring is the same either way.
enum class RingWalk { Everything, RulesAlone };

// One pass of the ring: the root, then each following task until the walk is back at priority 0.
// The walk reads next after each procedure returns, so it sees the ring as that procedure left it.
void TaskRingRun(RingWalk walk = RingWalk::Everything);

// The task's work area as the record its owner keeps there.
template <typename Record>
Record* TaskRecord(Task* task) {
    static_assert(sizeof(Record) <= TaskWorkSize, "a task record must fit its work area");
    static_assert(std::is_trivially_copyable_v<Record>, "task records are plain data");
    return std::launder(reinterpret_cast<Record*>(task->work));
}
