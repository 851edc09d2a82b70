// The goal, collectibles and bonus items: they stand on their tiles, animate and test their boxes
// against the player's once per frame; the player decides what a contact does.
#include "actors/items.h"

#include <cstdint>

#include "actors/anim_set.h"
#include "actors/hit_box_shapes.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/camera.h"

namespace {

// Indices into game.animSets.
constexpr int CollectibleSetIndex = 2;
constexpr int GoalSetIndex = 3;
constexpr int BonusItemSetIndex = 4;

constexpr int32_t GoalClosed = 0;
constexpr int32_t GoalOpen = 1;

// The glow climbs in steps of 5 and starts again once it would pass 64, so 60 is its brightest.
constexpr int32_t GlowStep = 5;
constexpr int32_t GlowLimit = 64;

AnimSet* SetAt(int index) {
    return Game().animSets != nullptr ? &Game().animSets[index] : nullptr;
}

void SetBox(Task* task, HitBox* box, const HitBoxShape& shape) {
    box->active = 1;
    HitBoxSetShape(box, shape);
    box->owner = task;
}

// The draw companion runs among the draw tasks after every actor has moved. When the pool is
// full the actor simply goes undrawn; the stage load checks for room, so this is a safeguard.
void MakeDrawTask(Task* task, ItemRecord* item, TaskProc draw, uint32_t priority) {
    Task* drawTask = TaskCreate(draw, priority);
    if (drawTask != nullptr) TaskRecord<DrawTaskRecord>(drawTask)->owner = task;
    item->actor.drawTask = drawTask;
}

void TestBox(ItemRecord* item) {
    item->box.x = item->actor.x;
    item->box.y = item->actor.y;
    HitBoxTest(&item->box);
}

// The goal changes animation under a running frame number, so that the open door takes over where
// the closed one was. When the new animation is shorter, the frame is brought back inside it by
// the rule that ends an animation, so no frame that does not exist is ever drawn.
void KeepFrameInside(const AnimSet* set, ItemRecord* item) {
    if (set == nullptr || item->animIndex < 0 || item->animIndex >= set->animCount) return;
    const AnimSeq& seq = set->anims[item->animIndex];
    if (seq.frameCount <= 0) return;
    if (item->frame < 0 || item->frame >= seq.frameCount) {
        item->frame = seq.loop != 0 ? 0 : seq.frameCount - 1;
    }
}

}  // namespace

void GoalInit(Task* task) {
    ItemRecord* goal = TaskRecord<ItemRecord>(task);
    goal->actor.anim = SetAt(GoalSetIndex);
    goal->actor.speed = 0;
    MakeDrawTask(task, goal, ActorDraw, TaskPriority::GoalDraw);
    goal->box.kind = HitKindGoal;
    SetBox(task, &goal->box, GoalBoxShape);
    task->proc = GoalUpdate;
}

// The goal keeps animating and testing while the game is paused.
void GoalUpdate(Task* task) {
    ItemRecord* goal = TaskRecord<ItemRecord>(task);
    // A plain choice, not a restart: frame and timer carry over to the other animation.
    goal->animIndex = Game().collectiblesLeft <= 0 ? GoalOpen : GoalClosed;
    KeepFrameInside(goal->actor.anim, goal);
    AnimAdvance(goal->actor.anim, AnimStateOf(goal));
    TestBox(goal);
}

void CollectibleInit(Task* task) {
    ItemRecord* item = TaskRecord<ItemRecord>(task);
    item->actor.anim = SetAt(CollectibleSetIndex);
    item->actor.speed = 0;
    MakeDrawTask(task, item, CollectibleDraw, TaskPriority::CollectibleDraw);
    item->box.kind = HitKindCollectible;
    SetBox(task, &item->box, ItemBoxShape);
    task->proc = ItemUpdate;
}

// The box kind and the animation tell a pickaxe from the treasures; the spawn wrote both.
void BonusItemInit(Task* task) {
    ItemRecord* item = TaskRecord<ItemRecord>(task);
    item->actor.anim = SetAt(BonusItemSetIndex);
    item->actor.speed = 0;
    MakeDrawTask(task, item, ActorDraw, TaskPriority::BonusItemDraw);
    SetBox(task, &item->box, ItemBoxShape);
    task->proc = ItemUpdate;
}

void ItemUpdate(Task* task) {
    // Paused, the item is frozen and cannot be touched; it is still drawn.
    if (Game().paused == Paused) return;
    ItemRecord* item = TaskRecord<ItemRecord>(task);
    AnimAdvance(item->actor.anim, AnimStateOf(item));
    item->glow += GlowStep;
    if (item->glow > GlowLimit) item->glow = 0;
    TestBox(item);
}

void CollectibleDraw(Task* drawTask) {
    Task* owner = TaskRecord<DrawTaskRecord>(drawTask)->owner;
    if (owner == nullptr) return;
    ItemRecord* item = TaskRecord<ItemRecord>(owner);
    AnimDraw(item->actor.anim, AnimStateOf(item), item->actor.x, item->actor.y);
    // The glow lies over the frame, lit additively; every later draw of the frame is normal.
    int destX = 0, destY = 0;
    if (!MapToScreen(item->actor.x, item->actor.y, &destX, &destY)) return;
    plat::SetBlendMode(plat::BlendAdd, item->glow);
    plat::DrawImage(destX, destY, Game().glowImage, plat::DrawTransparent);
    plat::SetBlendMode(plat::BlendNone, 255);
}
