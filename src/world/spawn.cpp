/*
 * Turns one map mark into its actor: SpawnKindOf classifies the tile, then SpawnAt creates a task
 * with the matching init procedure and priority, writes the position into its record and files it
 * where the game finds it (an actor list, game.goal or game.player). A collectible also raises
 * game.collectiblesLeft. The first goal wins, so the outcome depends on the order in which marks
 * are fed in, and the stage load's count of free task slots is what lets TaskCreate's result go
 * unchecked.
 */
#include "world/spawn.h"

#include "actors/actor_list.h"
#include "actors/enemy.h"
#include "actors/items.h"
#include "actors/player.h"
#include "core/task.h"
#include "flow/game_state.h"
#include "world/stage_map.h"

namespace {

int EnemyKindOf(uint8_t tile) {
    // Kind k is the mark at index k - 1 of Tile::EnemyMarks, so the seven marks give kinds 1 to 7;
    // 0 means no enemy.
    for (int kind = 1; kind <= 7; ++kind) {
        if (Tile::EnemyMarks[kind - 1] == tile) return kind;
    }
    return 0;
}

// Shared by treasures and the pickaxe: animIndex picks the picture and box.kind the hit kind, e.g.
// 1 and HitKindTreasure1000 for tile 54.
void SpawnBonusItem(int32_t x, int32_t y, int32_t animIndex, int32_t kind) {
    Task* task = TaskCreate(BonusItemInit, TaskPriority::BonusItem);
    ItemRecord* item = TaskRecord<ItemRecord>(task);
    item->actor.x = x;
    item->actor.y = y;
    item->animIndex = animIndex;
    item->box.kind = kind;
    ActorListAppend(game.bonusItems, task);
}

}  // namespace

SpawnKind SpawnKindOf(uint8_t tile) {
    switch (tile) {
        case Tile::Collectible: return SpawnKind::Collectible;
        case Tile::Treasure1000:
        case Tile::Treasure3000: return SpawnKind::Treasure;
        case Tile::Goal: return SpawnKind::Goal;
        case Tile::Pickaxe: return SpawnKind::Pickaxe;
        case Tile::Player: return SpawnKind::Player;
        default: return EnemyKindOf(tile) != 0 ? SpawnKind::Enemy : SpawnKind::None;
    }
}

// The stage load has checked that the pool holds every actor, so TaskCreate cannot fail here.
bool SpawnAt(uint8_t tile, int32_t x, int32_t y) {
    switch (SpawnKindOf(tile)) {
        case SpawnKind::None:
            return false;
        case SpawnKind::Collectible: {
            Task* task = TaskCreate(CollectibleInit, TaskPriority::Collectible);
            ItemRecord* item = TaskRecord<ItemRecord>(task);
            item->actor.x = x;
            item->actor.y = y;
            ActorListAppend(game.collectibles, task);
            ++game.collectiblesLeft;
            return true;
        }
        case SpawnKind::Treasure:
            if (tile == Tile::Treasure1000) {
                SpawnBonusItem(x, y, 1, HitKindTreasure1000);
            } else {
                SpawnBonusItem(x, y, 2, HitKindTreasure3000);
            }
            return true;
        case SpawnKind::Pickaxe:
            SpawnBonusItem(x, y, 0, HitKindPickaxe);
            return true;
        case SpawnKind::Goal:
            // Only the first goal mark in scan order spawns; every one becomes floor.
            if (game.goal == nullptr) {
                game.goal = TaskCreate(GoalInit, TaskPriority::Goal);
                ItemRecord* goal = TaskRecord<ItemRecord>(game.goal);
                goal->actor.x = x;
                goal->actor.y = y;
            }
            return true;
        case SpawnKind::Player: {
            // Each player mark replaces game.player; CheckMarks refuses a map with other than
            // exactly one.
            game.player = TaskCreate(PlayerInit, TaskPriority::Player);
            PlayerRecord* player = TaskRecord<PlayerRecord>(game.player);
            player->actor.x = x;
            player->actor.y = y;
            player->state = Playing;
            game.playerBox = &player->box;
            return true;
        }
        case SpawnKind::Enemy: {
            Task* task = TaskCreate(EnemyInit, TaskPriority::Enemy);
            EnemyRecord* enemy = TaskRecord<EnemyRecord>(task);
            enemy->actor.x = x;
            enemy->actor.y = y;
            // The kind waits in the anim field until the enemy's first update.
            enemy->actor.anim = reinterpret_cast<AnimSet*>(static_cast<intptr_t>(EnemyKindOf(tile)));
            ActorListAppend(game.enemies, task);
            return true;
        }
    }
    // Reached only for a SpawnKind value outside the listed cases.
    return false;
}
