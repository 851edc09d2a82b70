/*
 * Keeps the task ring in the fixed pool. Slot 0 is the root, whose next closes the ring. Creation
 * takes the first free slot and splices it in by priority. Killing unlinks a task but leaves its
 * record intact. A ring walk calls each procedure in ring order.
 */
#include "core/task.h"

#include <cstring>

void TaskPoolInit(TaskProc rootProc) {
    std::memset(static_cast<void*>(TaskPool()), 0, sizeof(TaskPoolSlots));
    Task& root = TaskPool()[0];
    root.proc = rootProc;
    root.priority = TaskPriority::Root;
    // The root's prev stays null until a task is linked at the end of the ring.
    root.next = &root;
    root.prev = nullptr;
    root.inUse = 1;
}

Task* TaskCreate(TaskProc proc, uint32_t priority) {
    Task* slot = nullptr;
    for (Task& t : TaskPool()) {
        if (!t.inUse) {
            slot = &t;
            break;
        }
    }
    if (slot == nullptr) return nullptr;

    Task* root = &TaskPool()[0];
    Task* r = root;
    // r stops at the last task whose priority is not above the new one: with the ring root,
    // 0x12000, 0x13000, a new 0x12000 goes between the two.
    for (Task* q = root->next; q != root && q->priority <= priority; q = q->next) r = q;

    std::memset(slot->work, 0, sizeof slot->work);
    slot->proc = proc;
    slot->priority = priority;
    slot->prev = r;
    slot->next = r->next;
    r->next->prev = slot;
    r->next = slot;
    slot->inUse = 1;
    return slot;
}

void TaskKill(Task* task) {
    if (task == nullptr || task == &TaskPool()[0] || !task->inUse) return;
    task->prev->next = task->next;
    task->next->prev = task->prev;
    task->inUse = 0;
}

void TaskRingRun(RingWalk walk) {
    const bool passDrawsOver = walk == RingWalk::RulesAlone;
    Task* p = &TaskPool()[0];
    do {
        const bool drawsOnly = p->priority >= TaskPriority::ActorDrawFirst &&
                               p->priority <= TaskPriority::ActorDrawLast;
        if (!(passDrawsOver && drawsOnly)) p->proc(p);
        // Only the root has priority 0 here, so reaching it again ends the pass.
        p = p->next;
    } while (p->priority != 0);
}
