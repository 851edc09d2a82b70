// The player task: the frame's last actor update, so every other actor has already tested its box
// against the player's when the player looks at what it touched. It walks, meets hazards and
// contacts, and once dying or clearing runs its sequence to the hand-off to the scenes.
#include "actors/player.h"

#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "core/frame_loop.h"
#include "flow/game_state.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "world/stage_map.h"

namespace {

// Updates held in the dying or clearing pose before the closing wipe starts.
constexpr int32_t SequenceHold = 60;

// The player's animations in set 0: standing is 2 x direction, walking the one after it.
constexpr int32_t AnimCleared = 8;
constexpr int32_t AnimDying = 9;

void PlayOnce(int32_t sound) {
    plat::PlaySound(game.sounds[sound], 1, 1);
}

// The music stops at once; the jingle of the outcome plays over the held pose.
void Enter(PlayerRecord* player, PlayerState state, int32_t sound) {
    player->state = state;
    plat::StopSound(game.sounds[SoundMusic]);
    PlayOnce(sound);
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
    const int32_t speed = player->actor.speed;
    if (*move > 0) {
        *position += speed;
        *move -= speed;
        if (*move <= 0) EndStep(player, position, move);
    } else if (*move < 0) {
        *position -= speed;
        *move += speed;
        if (*move >= 0) EndStep(player, position, move);
    }
}

// The breakable block ahead gives way only when the player stands exactly on a tile, so the
// block broken is always the neighbour of the player's own tile.
void TryBreak(PlayerRecord* player, int32_t direction) {
    const int32_t px = player->actor.x / 10, py = player->actor.y / 10;
    const int32_t cw = game.chipWidth, ch = game.chipHeight;
    if (game.pickaxes <= 0 || px % cw != 0 || py % ch != 0) return;
    static constexpr int32_t stepX[4] = {0, 1, 0, -1};
    static constexpr int32_t stepY[4] = {1, 0, -1, 0};
    const int32_t column = px / cw + stepX[direction];
    const int32_t row = py / ch + stepY[direction];
    StageMap* map = game.map;
    if (column >= 0 && row >= 0 && static_cast<uint32_t>(column) < map->header.mapWidth &&
        static_cast<uint32_t>(row) < map->header.mapHeight) {
        map->tiles[static_cast<size_t>(row) * map->header.mapWidth + column] = Tile::Floor;
    }
    PlayOnce(SoundBlockBreak);
    game.pickaxes -= 1;
}

void ChooseStep(PlayerRecord* player) {
    AnimState* anim = AnimOf(player);
    AnimSetSequence(player->actor.anim, anim, 2 * player->direction);
    // Successive steps start the walking animation at frame 0 and frame 2 in turn.
    const int32_t startFrame = 2 * player->stepToggle;

    // Left beats right, right beats up, up beats down. The held mask is the play scene's copy
    // from the previous frame: the scene runs after the player.
    struct Choice {
        int32_t button;  // index into game.buttonMasks
        int32_t direction;
    };
    static constexpr Choice choices[4] = {{2, 3}, {3, 1}, {0, 2}, {1, 0}};
    const Choice* chosen = nullptr;
    for (const Choice& choice : choices) {
        if (game.inputHeld & game.buttonMasks[choice.button]) {
            chosen = &choice;
            break;
        }
    }
    if (chosen == nullptr) return;

    const int32_t d = chosen->direction;
    player->direction = d;  // turns to face the way pressed even when it cannot go
    const int32_t ahead = TileProbe(player->actor.x, player->actor.y, d);
    if (ahead == 3) TryBreak(player, d);
    // A broken block opens the way from the next frame on.
    if (ahead != 0) return;

    static constexpr int32_t moveX[4] = {0, PlayerStep, 0, -PlayerStep};
    static constexpr int32_t moveY[4] = {PlayerStep, 0, -PlayerStep, 0};
    player->actor.moveX = moveX[d];
    player->actor.moveY = moveY[d];
    AnimSetSequence(player->actor.anim, anim, 2 * d + 1);
    AnimSetFrame(player->actor.anim, anim, startFrame);
}

bool IsHazard(uint8_t tile) {
    return tile == Tile::Hazard1 || tile == Tile::Hazard2;
}

// The tiles under the centre of the sprite: one when the centre lies inside a tile, two or four
// when it lies on a tile edge.
bool OnHazard(const PlayerRecord* player) {
    if (game.map == nullptr || game.chipWidth <= 0 || game.chipHeight <= 0) return false;
    const int32_t cw = game.chipWidth, ch = game.chipHeight;
    const int32_t cx = cw / 2 + player->actor.x / 10;
    const int32_t cy = ch / 2 + player->actor.y / 10;
    const int32_t columns[2] = {(cx - 1) / cw, cx / cw};
    const int32_t rows[2] = {(cy - 1) / ch, cy / ch};
    for (int32_t row : rows) {
        for (int32_t column : columns) {
            if (IsHazard(TileAt(*game.map, column, row))) return true;
        }
    }
    return false;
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
        if (game.collectiblesLeft <= 0 && kind == HitKindGoal) Enter(player, Clearing, SoundGoal);
        if (kind == HitKindEnemy) Enter(player, Dying, SoundMiss);
    }
    switch (kind) {
        case HitKindCollectible:
            PlayOnce(SoundCollectible);
            ActorTakeOut(game.collectibles, owner);
            game.score += 200;
            game.collectiblesLeft -= 1;
            if (game.collectiblesLeft <= 0) PlayOnce(SoundGoalOpen);
            break;
        case HitKindPickaxe:
            PlayOnce(SoundPickaxe);
            ActorTakeOut(game.bonusItems, owner);
            game.pickaxes += 1;
            break;
        case HitKindTreasure1000:
            PlayOnce(SoundTreasure);
            ActorTakeOut(game.bonusItems, owner);
            game.score += 1000;
            break;
        case HitKindTreasure3000:
            PlayOnce(SoundTreasure);
            ActorTakeOut(game.bonusItems, owner);
            game.score += 3000;
            break;
        default:
            break;
    }
    // Whatever else overlaps is recorded again by its owner on the next frame.
    player->box.touching = 0;
    player->box.other = nullptr;
}

void ClearSceneRecord() {
    if (frameLoop.sceneTask) SceneRecordClear(frameLoop.sceneTask);
}

// Returns true when the hand-off has removed the stage, the player with it.
bool RunSequence(PlayerRecord* player) {
    player->sequenceTimer += 1;
    if (player->sequenceTimer == SequenceHold) {
        // The opening wipe is long gone by now; should one linger, it must not outlive the stage.
        if (game.transition != nullptr) TransitionKill();
        player->closingWipe = TransitionCreate(CloseWipe);
        return false;
    }
    if (player->sequenceTimer < SequenceHold) return false;
    // Only the wipe this player made counts; without a free slot for one there is nothing to
    // wait for.
    if (player->closingWipe != nullptr) {
        if (game.transition != player->closingWipe) return false;
        const Transition* wipe = CurrentTransition();
        if (wipe == nullptr || wipe->done != 1) return false;
    }
    if (player->state == Clearing) {
        ClearSceneRecord();
        SceneSwitch(StageClearEnter);
        StageReset(1);
    } else {
        StageReset(1);
        game.lives -= 1;
        game.clearCombo = 0;
        ClearSceneRecord();
        SceneSwitch(SceneRoute);
    }
    return true;
}

// Tile classes for the probe.
int32_t ProbeClass(uint8_t tile) {
    if (tile == Tile::Empty || tile == Tile::Wall1 || tile == Tile::Wall2) return 1;
    if (tile == Tile::Breakable) return 3;
    return 0;
}

}  // namespace

void PlayerInit(Task* task) {
    PlayerRecord* player = TaskRecord<PlayerRecord>(task);
    player->actor.anim = game.animSets ? &game.animSets[0] : nullptr;
    player->actor.speed = PlayerSpeed;
    Task* draw = TaskCreate(PlayerDraw, TaskPriority::PlayerDraw);
    if (draw) TaskRecord<DrawTaskRecord>(draw)->owner = task;
    player->actor.drawTask = draw;
    player->box = HitBox{};
    player->box.active = 1;
    player->box.kind = HitKindPlayer;
    player->box.offsetX = 80;
    player->box.offsetY = 80;
    player->box.width = 160;
    player->box.height = 160;
    player->state = Playing;
    task->proc = PlayerUpdate;
}

void PlayerUpdate(Task* task) {
    if (game.paused == 1) return;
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

    if (player->state == Playing && OnHazard(player)) Enter(player, Dying, SoundMiss);
    HandleContact(player);

    if (player->state == Dying || player->state == Clearing) {
        if (RunSequence(player)) return;  // the player's task is gone
    }
}

void PlayerDraw(Task* drawTask) {
    Task* owner = TaskRecord<DrawTaskRecord>(drawTask)->owner;
    if (owner == nullptr) return;
    PlayerRecord* player = TaskRecord<PlayerRecord>(owner);
    AnimSet* set = player->actor.anim;
    if (set == nullptr) return;
    AnimDraw(set, AnimStateOf(set), player->actor.x, player->actor.y);
}

int32_t TileProbe(int32_t x, int32_t y, int32_t direction) {
    if (game.map == nullptr || game.chipWidth <= 0 || game.chipHeight <= 0) return 1;
    const int32_t w = game.chipWidth * 10, h = game.chipHeight * 10;
    const int32_t hw = game.chipWidth * 5, hh = game.chipHeight * 5;
    // Two tiles ahead, one for each side of the sprite's centre line across the way of travel:
    // standing on a tile both fall on the same neighbour; standing halfway, on two.
    int32_t a[2], b[2];
    switch (direction) {
        case 0:
            a[0] = (x + 150) / w, a[1] = (y + 160 + hh) / h;
            b[0] = (x + 160) / w, b[1] = (y + 160 + hh) / h;
            break;
        case 1:
            a[0] = (x + 160 + hw) / w, a[1] = (y + 150) / h;
            b[0] = (x + 160 + hw) / w, b[1] = (y + 160) / h;
            break;
        case 2:
            a[0] = (x + 150) / w, a[1] = (y + 150 - hh) / h;
            b[0] = (x + 160) / w, b[1] = (y + 150 - hh) / h;
            break;
        case 3:
            a[0] = (x + 150 - hw) / w, a[1] = (y + 150) / h;
            b[0] = (x + 150 - hw) / w, b[1] = (y + 160) / h;
            break;
        default:
            return 1;
    }
    const int32_t classA = ProbeClass(TileAt(*game.map, a[0], a[1]));
    const int32_t classB = ProbeClass(TileAt(*game.map, b[0], b[1]));
    if (classA == 3 || classB == 3) return 3;
    if (classA == 1 || classB == 1) return 1;
    return 0;
}
