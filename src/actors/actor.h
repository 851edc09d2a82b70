// What every actor shares: the leading fields of its record, the hit box it tests against the
// player's, the companion draw task, and the ways an actor ends.
//
// An actor is a task whose work area holds its record. Every record begins with an Actor, so
// TaskRecord<Actor> reads the leading fields of any actor. Each actor owns a draw task that runs
// after all actors have moved; killing an actor always kills that draw task too.
#pragma once

#include <cstdint>
#include <type_traits>

#include "actors/hit_box_shapes.h"
#include "core/task.h"

struct AnimSet;

// The leading fields of every actor record.
struct Actor {
    AnimSet* anim;  // the set the actor draws from; null until the actor's first update
    int32_t x;      // tenths of a pixel: the sprite's top-left corner on the map
    int32_t y;
    int32_t moveX;  // tenths of a pixel still to walk in the current step; 0 when not stepping
    int32_t moveY;
    int32_t speed;   // tenths of a pixel per frame while stepping
    Task* drawTask;  // null until the actor's first update has run
};

// Who owns a hit box; the player reacts to the kind it touched. Only equality matters to the
// rules, but the numbers are part of the saved record of a run: the state dump shows every box's
// kind, so renumbering them (closing the gap at 16, say) would change every dump. They are kept
// as the game has always had them.
enum HitKind : int32_t {
    HitKindPlayer = 0,
    HitKindGoal = 32,
    HitKindPickaxe = 48,
    HitKindTreasure1000 = 64,
    HitKindTreasure3000 = 80,
    HitKindCollectible = 96,
    HitKindEnemy = 112,
};

// A box in tenths of a pixel covering x + offsetX .. x + offsetX + width and likewise in y, both
// ends included.
struct HitBox {
    int32_t active;    // 0: never touches
    int32_t touching;  // 1 after a test found an overlap
    int32_t kind;      // a HitKind
    int32_t x;         // the owner's position, copied before each test
    int32_t y;
    int32_t offsetX;
    int32_t offsetY;
    int32_t width;
    int32_t height;
    HitBox* other;  // the box met by the last overlapping test
    Task* owner;    // the actor holding the box; null for the player's
};

// The record of the goal, a collectible or a bonus item.
struct ItemRecord {
    Actor actor;
    int32_t animIndex;  // animator state over actor.anim
    int32_t frame;
    int32_t frameTimer;
    HitBox box;
    int32_t glow;  // collectibles and bonus items: additive strength of the glow
};

// The work area of an actor's draw task.
struct DrawTaskRecord {
    Task* owner;  // the actor drawn; null draws nothing
};

static_assert(std::is_standard_layout_v<Actor> && sizeof(Actor) <= TaskWorkSize);
static_assert(std::is_standard_layout_v<ItemRecord> && sizeof(ItemRecord) <= TaskWorkSize);
static_assert(std::is_standard_layout_v<DrawTaskRecord> && sizeof(DrawTaskRecord) <= TaskWorkSize);

inline void HitBoxSetShape(HitBox* box, const HitBoxShape& shape) {
    box->offsetX = shape.offsetX;
    box->offsetY = shape.offsetY;
    box->width = shape.width;
    box->height = shape.height;
}

// One frame of a step along one axis: the position moves by speed towards the step's end and the
// distance left (move, signed) shrinks by as much. True when this frame used the distance up;
// a move of 0 stands still.
bool WalkFrame(int32_t* position, int32_t* move, int32_t speed);

// Tests box against the player's box (game.playerBox) and leaves the outcome in both boxes'
// touching and other fields. An overlap overwrites the player's other, so after all actors have
// tested, it names the last one in ring order; a miss leaves the player's box alone, so an
// earlier contact of the same frame survives.
void HitBoxTest(HitBox* box);

// Draw procedure of the goal and the bonus items: the owner's current frame at its position.
void ActorDraw(Task* drawTask);

// Kills the actor's draw task, if it has one, and forgets it.
void ActorDrawTaskKill(Task* actor);
// Kills the actor's draw task, if it has one, and then the actor; a dead actor is left alone.
void ActorKill(Task* actor);
