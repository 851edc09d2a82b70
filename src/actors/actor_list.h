// Lists of actors of one kind (enemies, collectibles, bonus items), so that a whole kind can be
// removed at once and a single actor taken out when it is picked up. A list owns its nodes, not
// the actors; nodes are allocated only when actors are spawned.
#pragma once

#include <cstdint>
#include <vector>

struct Task;

struct ActorNode {
    Task* actor;
    ActorNode* next;
    ActorNode* prev;
};

struct ActorList {
    ActorNode* head;
    ActorNode* tail;
    int32_t count;
};

// A new empty list.
ActorList* ActorListCreate();
// Adds the actor at the tail.
void ActorListAppend(ActorList* list, Task* actor);
// Unlinks the first node holding the actor; kills nothing. A missing actor changes nothing.
void ActorListRemove(ActorList* list, Task* actor);
// Kills every actor in the list (each with its draw task) and frees the nodes; the list stays
// for the next stage.
void ActorListClear(ActorList* list);
// Takes one actor out for good (a pickup): its draw task, its node in list, and the actor itself.
void ActorTakeOut(ActorList* list, Task* actor);
// Frees the nodes and the list itself, killing nothing (program end).
void ActorListFree(ActorList* list);
// The list's actors, head to tail; none for no list.
std::vector<Task*> ActorListActors(const ActorList* list);
// The list made to hold exactly `actors`, in order, killing nothing (a snapshot put back).
void ActorListRebuild(ActorList* list, const std::vector<Task*>& actors);
