// Hit boxes, a frame of walking, the common draw procedure and the ends of an actor.
#include "actors/actor.h"

#include "actors/anim_set.h"
#include "state/game_state.h"

void HitBoxTest(HitBox* box) {
    if (box == nullptr) return;
    HitBox* player = Game().playerBox;
    if (player == nullptr) {
        // No player on the stage: nothing to touch.
        box->touching = 0;
        return;
    }
    if (box->active == 0 || player->active == 0 || player->width <= 0 || player->height <= 0) {
        box->touching = 0;
        player->touching = 0;
        return;
    }
    // Edges are worked out wide, so positions anywhere on the map cannot overflow.
    const int64_t aLeft = static_cast<int64_t>(box->x) + box->offsetX;
    const int64_t aTop = static_cast<int64_t>(box->y) + box->offsetY;
    const int64_t aRight = aLeft + box->width;
    const int64_t aBottom = aTop + box->height;
    const int64_t pLeft = static_cast<int64_t>(player->x) + player->offsetX;
    const int64_t pTop = static_cast<int64_t>(player->y) + player->offsetY;
    const int64_t pRight = pLeft + player->width;
    const int64_t pBottom = pTop + player->height;
    // Edges that meet count as touching.
    if (aRight >= pLeft && aBottom >= pTop && aLeft <= pRight && aTop <= pBottom) {
        box->touching = 1;
        player->touching = 1;
        box->other = player;
        player->other = box;
    } else {
        // The player's box keeps whatever an earlier actor recorded this frame.
        box->touching = 0;
        box->other = nullptr;
    }
}

void ActorDraw(Task* drawTask) {
    Task* owner = TaskRecord<DrawTaskRecord>(drawTask)->owner;
    if (owner == nullptr) return;
    ItemRecord* item = TaskRecord<ItemRecord>(owner);
    AnimDraw(item->actor.anim, AnimStateOf(item), item->actor.x, item->actor.y);
}

void ActorDrawTaskKill(Task* actor) {
    Actor* record = TaskRecord<Actor>(actor);
    if (record->drawTask != nullptr) {
        TaskKill(record->drawTask);
        record->drawTask = nullptr;
    }
}

void ActorKill(Task* actor) {
    // A dead actor's record may name a draw slot that another task has taken since.
    if (actor == nullptr || actor->inUse == 0) return;
    ActorDrawTaskKill(actor);
    TaskKill(actor);
}

bool WalkFrame(int32_t* position, int32_t* move, int32_t speed) {
    if (*move > 0) {
        *position += speed;
        *move -= speed;
        return *move <= 0;
    }
    if (*move < 0) {
        *position -= speed;
        *move += speed;
        return *move >= 0;
    }
    return false;
}
