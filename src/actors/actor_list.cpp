// Actor lists: doubly linked nodes walked from the head.
#include "actors/actor_list.h"

#include <new>

#include "actors/actor.h"
#include "core/task.h"

namespace {

// Decrements count once per node freed, so count reaches zero only if it matched the nodes.
void FreeNodes(ActorList* list) {
    ActorNode* node = list->head;
    while (node != nullptr) {
        ActorNode* next = node->next;
        delete node;
        --list->count;
        node = next;
    }
    list->head = nullptr;
    list->tail = nullptr;
}

}  // namespace

ActorList* ActorListCreate() {
    return new ActorList{};
}

void ActorListAppend(ActorList* list, Task* actor) {
    if (list == nullptr) return;
    // The new node's prev is the old tail (null for an empty list).
    ActorNode* node = new ActorNode{actor, nullptr, list->tail};
    if (list->head == nullptr) {
        list->head = node;
    } else {
        list->tail->next = node;
    }
    list->tail = node;
    ++list->count;
}

void ActorListRemove(ActorList* list, Task* actor) {
    if (list == nullptr || list->count <= 0) return;
    ActorNode* node = nullptr;
    ActorNode* at = list->head;
    // Bounded by count as well as by null, so a count short of the nodes stops the search early.
    for (int32_t i = 0; i < list->count && at != nullptr; ++i, at = at->next) {
        if (at->actor == actor) {
            node = at;
            break;
        }
    }
    if (node == nullptr) return;
    // Head and tail move first; removing the only node leaves both null.
    if (node == list->head) list->head = node->next;
    if (node == list->tail) list->tail = node->prev;
    if (node->prev != nullptr) node->prev->next = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    delete node;
    --list->count;
}

void ActorListClear(ActorList* list) {
    if (list == nullptr) return;
    // All actors die before any node goes, in list order: each with its draw task first.
    for (ActorNode* node = list->head; node != nullptr; node = node->next) {
        if (node->actor != nullptr) ActorKill(node->actor);
    }
    FreeNodes(list);
}

void ActorTakeOut(ActorList* list, Task* actor) {
    if (actor == nullptr) return;
    // The draw task goes first, then the node, then the actor, the same order as ActorKill within
    // a clear.
    ActorDrawTaskKill(actor);
    ActorListRemove(list, actor);
    TaskKill(actor);
}

void ActorListFree(ActorList* list) {
    if (list == nullptr) return;
    FreeNodes(list);
    delete list;
}

std::vector<Task*> ActorListActors(const ActorList* list) {
    std::vector<Task*> actors;
    if (list == nullptr) return actors;
    for (const ActorNode* node = list->head; node != nullptr; node = node->next) {
        actors.push_back(node->actor);
    }
    return actors;
}

void ActorListRebuild(ActorList* list, const std::vector<Task*>& actors) {
    if (list == nullptr) return;
    FreeNodes(list);
    // Reset because FreeNodes leaves count at zero only when it matched the node count.
    list->count = 0;
    for (Task* actor : actors) ActorListAppend(list, actor);
}
