// The player task: the frame's last actor update, so every other actor has already tested its box
// against the player's when the player looks at what it touched. It walks, meets hazards and
// contacts, and once dying or clearing holds its pose until it reports the sequence over.
#include "actors/player.h"

#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "actors/hit_box_shapes.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

// The player's animations in set 0: standing is 2 x direction, walking the one after it.
constexpr int32_t AnimCleared = 8;
constexpr int32_t AnimDying = 9;

void PlayOnce(SoundId sound) {
    plat::PlaySound(Game().sounds[sound], plat::PlayOnce, plat::PlayRestart);
}

AnimState* AnimOf(PlayerRecord* player) {
    // The set keeps the player's animator state itself: set 0 has no other user.
    return player->actor.anim ? AnimStateOf(player->actor.anim) : nullptr;
}

// Finishes the step in one axis once the distance left is used up; the position snaps to the
// half-tile grid so a step always ends on a multiple of PlayerStep.
void EndStep(PlayerRecord* player, int32_t* position, int32_t* move) {
    *move = 0;
    player->stepToggle = player->stepToggle <= 0 ? 1 : 0;
    *position = *position / PlayerStep * PlayerStep;
}

void WalkAxis(PlayerRecord* player, int32_t* position, int32_t* move) {
    if (WalkFrame(position, move, player->actor.speed)) EndStep(player, position, move);
}

// The breakable block ahead gives way only when the player stands exactly on a tile, so the
// block broken is always the neighbour of the player's own tile.
void TryBreak(PlayerRecord* player, Direction direction) {
    const int32_t px = player->actor.x / 10, py = player->actor.y / 10;
    const int32_t cw = Game().chipWidth, ch = Game().chipHeight;
    if (Game().pickaxes <= 0 || px % cw != 0 || py % ch != 0) return;
    const int32_t column = px / cw + DirectionColumnStep[direction];
    const int32_t row = py / ch + DirectionRowStep[direction];
    StageMap* map = Game().map;
    if (column >= 0 && row >= 0 && static_cast<uint32_t>(column) < map->header.mapWidth &&
        static_cast<uint32_t>(row) < map->header.mapHeight) {
        map->tiles[static_cast<size_t>(row) * map->header.mapWidth + column] = Tile::Floor;
    }
    PlayOnce(SoundBlockBreak);
    Game().pickaxes -= 1;
}

void ChooseStep(PlayerRecord* player) {
    AnimState* anim = AnimOf(player);
    AnimSetSequence(player->actor.anim, anim, 2 * player->direction);
    // Successive steps start the walking animation at frame 0 and frame 2 in turn.
    const int32_t startFrame = 2 * player->stepToggle;

    // Left beats right, right beats up, up beats down. The held mask is the play scene's copy
    // from the previous frame: the scene runs after the player.
    struct Choice {
        LogicalButton button;
        Direction direction;
    };
    static constexpr Choice choices[4] = {{ButtonLeft, DirectionLeft},
                                          {ButtonRight, DirectionRight},
                                          {ButtonUp, DirectionUp},
                                          {ButtonDown, DirectionDown}};
    const Choice* chosen = nullptr;
    for (const Choice& choice : choices) {
        if (Game().inputHeld & Game().buttonMasks[choice.button]) {
            chosen = &choice;
            break;
        }
    }
    if (chosen == nullptr) return;

    const Direction d = chosen->direction;
    player->direction = d;  // turns to face the way pressed even when it cannot go
    const ProbeResult ahead = TileProbe(player->actor.x, player->actor.y, d);
    if (ahead == ProbeResult::Breakable) TryBreak(player, d);
    // A broken block opens the way from the next frame on.
    if (ahead != ProbeResult::Free) return;

    player->actor.moveX = DirectionColumnStep[d] * PlayerStep;
    player->actor.moveY = DirectionRowStep[d] * PlayerStep;
    AnimSetSequence(player->actor.anim, anim, 2 * d + 1);
    AnimSetFrame(player->actor.anim, anim, startFrame);
}

bool OnHazard(const PlayerRecord* player) {
    if (Game().map == nullptr) return false;
    return CentreOnHazard(TilesOf(*Game().map), Game().chipWidth, Game().chipHeight,
                          player->actor.x, player->actor.y);
}

// The one contact of the frame: the last box that overlapped the player's in the other actors'
// tests. Goal and enemy count only while playing; pickups count in every state, so what the
// player walks over while finishing its last step is still taken.
void HandleContact(PlayerRecord* player) {
    HitBox* other = player->box.other;
    if (other == nullptr) return;
    const int32_t kind = other->kind;
    Task* owner = other->owner;

    if (player->state == Playing) {
        if (Game().collectiblesLeft <= 0 && kind == HitKindGoal) {
            PlayerEnterSequence(player, Clearing);
        }
        if (kind == HitKindEnemy) PlayerEnterSequence(player, Dying);
    }
    switch (kind) {
        case HitKindCollectible:
            PlayOnce(SoundCollectible);
            ActorTakeOut(Game().collectibles, owner);
            Game().score += 200;
            Game().collectiblesLeft -= 1;
            if (Game().collectiblesLeft <= 0) PlayOnce(SoundGoalOpen);
            break;
        case HitKindPickaxe:
            PlayOnce(SoundPickaxe);
            ActorTakeOut(Game().bonusItems, owner);
            Game().pickaxes += 1;
            break;
        case HitKindTreasure1000:
            PlayOnce(SoundTreasure);
            ActorTakeOut(Game().bonusItems, owner);
            Game().score += 1000;
            break;
        case HitKindTreasure3000:
            PlayOnce(SoundTreasure);
            ActorTakeOut(Game().bonusItems, owner);
            Game().score += 3000;
            break;
        default:
            break;
    }
    // Whatever else overlaps is recorded again by its owner on the next frame.
    player->box.touching = 0;
    player->box.other = nullptr;
}

void RunSequence(PlayerRecord* player) {
    player->sequenceTimer += 1;
    if (player->sequenceTimer >= PlayerSequenceHold) player->sequenceOver = true;
}

}  // namespace

void PlayerInit(Task* task) {
    PlayerRecord* player = TaskRecord<PlayerRecord>(task);
    player->actor.anim = Game().animSets ? &Game().animSets[0] : nullptr;
    player->actor.speed = PlayerSpeed;
    Task* draw = TaskCreate(PlayerDraw, TaskPriority::PlayerDraw);
    if (draw) TaskRecord<DrawTaskRecord>(draw)->owner = task;
    player->actor.drawTask = draw;
    player->box = HitBox{};
    player->box.active = 1;
    player->box.kind = HitKindPlayer;
    HitBoxSetShape(&player->box, PlayerBoxShape);
    player->state = Playing;
    task->proc = PlayerUpdate;
}

void PlayerUpdate(Task* task) {
    if (Game().paused == Paused) return;
    PlayerRecord* player = TaskRecord<PlayerRecord>(task);
    AnimSet* set = player->actor.anim;
    AnimAdvance(set, AnimOf(player));

    if (player->state == Clearing) {
        AnimSetSequence(set, AnimOf(player), AnimCleared);
    } else if (player->state == Dying) {
        AnimSetSequence(set, AnimOf(player), AnimDying);
    } else if (player->actor.moveX == 0 && player->actor.moveY == 0) {
        ChooseStep(player);
    }

    // A step under way is finished in every state, dying and clearing too.
    WalkAxis(player, &player->actor.x, &player->actor.moveX);
    WalkAxis(player, &player->actor.y, &player->actor.moveY);
    player->box.x = player->actor.x;
    player->box.y = player->actor.y;

    if (player->state == Playing && OnHazard(player)) PlayerEnterSequence(player, Dying);
    HandleContact(player);

    if (player->state == Dying || player->state == Clearing) RunSequence(player);
}

void PlayerEnterSequence(PlayerRecord* player, PlayerState state) {
    player->state = state;
    plat::StopSound(Game().sounds[SoundMusic]);
    PlayOnce(state == Clearing ? SoundGoal : SoundMiss);
}

void PlayerDraw(Task* drawTask) {
    Task* owner = TaskRecord<DrawTaskRecord>(drawTask)->owner;
    if (owner == nullptr) return;
    PlayerRecord* player = TaskRecord<PlayerRecord>(owner);
    AnimSet* set = player->actor.anim;
    if (set == nullptr) return;
    AnimDraw(set, AnimStateOf(set), player->actor.x, player->actor.y);
}

ProbeResult TileProbe(int32_t x, int32_t y, int32_t direction) {
    if (Game().map == nullptr) return ProbeResult::Blocked;
    return TileProbeAt(TilesOf(*Game().map), Game().chipWidth, Game().chipHeight, x, y, direction);
}
