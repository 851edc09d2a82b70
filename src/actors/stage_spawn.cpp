#include "actors/stage_spawn.h"

#include "actors/actor_list.h"
#include "actors/enemy.h"
#include "actors/items.h"
#include "actors/player.h"
#include "core/task.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

void SpawnBonusItem(int32_t x, int32_t y, int32_t animIndex, int32_t kind) {
    Task* task = TaskCreate(BonusItemInit, TaskPriority::BonusItem);
    ItemRecord* item = TaskRecord<ItemRecord>(task);
    item->actor.x = x;
    item->actor.y = y;
    item->animIndex = animIndex;
    item->box.kind = kind;
    ActorListAppend(Game().bonusItems, task);
}

// Spawns what the mark at a tile stands for, at its top-left corner (tenths of a pixel). True when
// the tile was a spawn mark (it then becomes floor), also for a second goal mark, which spawns
// nothing. The stage load has checked that the pool holds every actor, so TaskCreate cannot fail
// here.
bool SpawnAt(uint8_t tile, int32_t x, int32_t y) {
    switch (SpawnKindOf(tile)) {
        case SpawnKind::None:
            return false;
        case SpawnKind::Collectible: {
            Task* task = TaskCreate(CollectibleInit, TaskPriority::Collectible);
            ItemRecord* item = TaskRecord<ItemRecord>(task);
            item->actor.x = x;
            item->actor.y = y;
            ActorListAppend(Game().collectibles, task);
            ++Game().collectiblesLeft;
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
            if (Game().goal == nullptr) {
                Game().goal = TaskCreate(GoalInit, TaskPriority::Goal);
                ItemRecord* goal = TaskRecord<ItemRecord>(Game().goal);
                goal->actor.x = x;
                goal->actor.y = y;
            }
            return true;
        case SpawnKind::Player: {
            Game().player = TaskCreate(PlayerInit, TaskPriority::Player);
            PlayerRecord* player = TaskRecord<PlayerRecord>(Game().player);
            player->actor.x = x;
            player->actor.y = y;
            player->state = Playing;
            Game().playerBox = &player->box;
            return true;
        }
        case SpawnKind::Enemy: {
            Task* task = TaskCreate(EnemyInit, TaskPriority::Enemy);
            EnemyRecord* enemy = TaskRecord<EnemyRecord>(task);
            enemy->actor.x = x;
            enemy->actor.y = y;
            enemy->kind = EnemyKindOfMark(tile);
            ActorListAppend(Game().enemies, task);
            return true;
        }
    }
    return false;
}

}  // namespace

void StageSpawnActors() {
    StageMap* map = Game().map;
    const MapHeader& h = map->header;
    Game().collectiblesLeft = 0;
    for (uint32_t row = 0; row < h.mapHeight; ++row) {
        for (uint32_t column = 0; column < h.mapWidth; ++column) {
            uint8_t& tile = map->tiles[size_t{row} * h.mapWidth + column];
            const int32_t x = static_cast<int32_t>(column * h.chipWidth * 10);
            const int32_t y = static_cast<int32_t>(row * h.chipHeight * 10);
            if (SpawnAt(tile, x, y)) tile = Tile::Floor;
        }
    }
}
