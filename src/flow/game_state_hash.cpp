// Only values go into the digest, never addresses: the same run must hash alike in every process
// and every build, wherever the loader placed the task pool.
#include "flow/game_state_hash.h"

#include <cstring>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "actors/enemy.h"
#include "actors/player.h"
#include "core/frame_loop.h"
#include "core/task_names.h"
#include "flow/scene.h"
#include "flow/transition.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

// FNV-1a over 64 bits: tiny, and ample for telling runs apart.
struct Digest {
    // This is the FNV-1a 64-bit offset basis; a digest fed nothing returns it unchanged.
    uint64_t value = 0xcbf29ce484222325ull;

    // Each byte is xored in, then multiplied by the FNV prime modulo 2^64. Order matters, so every
    // field must be fed in the same sequence on every run.
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 0x100000001b3ull;
        }
    }
    // Widening to 64 bits makes each integer add eight bytes in host byte order, whatever the
    // width of its source field.
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    // The terminating zero is hashed too, so "ab" then "c" differs from "a" then "bc".
    void Text(const char* text) { Bytes(text, std::strlen(text) + 1); }
};

void AddActor(Digest& d, const Actor& actor) {
    d.Int(actor.x);
    d.Int(actor.y);
    d.Int(actor.moveX);
    d.Int(actor.moveY);
}

// A missing list adds -1, so it hashes apart from an empty list, which adds its count 0. Nodes
// with no actor are skipped, but the stored count still goes in.
void AddList(Digest& d, const ActorList* list, bool enemies) {
    if (list == nullptr) {
        d.Int(-1);
        return;
    }
    d.Int(list->count);
    for (const ActorNode* node = list->head; node; node = node->next) {
        if (node->actor == nullptr) continue;
        if (enemies) {
            const EnemyRecord* e = TaskRecord<EnemyRecord>(node->actor);
            AddActor(d, e->actor);
            d.Int(e->direction);
            d.Int(e->pauseTimer);
        } else {
            AddActor(d, *TaskRecord<Actor>(node->actor));
        }
    }
}

}  // namespace

uint64_t GameStateHash() {
    Digest d;
    Task* scene = Loop().sceneTask;
    // The scene goes in by its procedure's name rather than its address; "none" stands for no
    // scene task.
    d.Text(scene ? TaskProcName(scene->proc) : "none");
    if (scene) {
        // Only the three leading words are read, a layout every scene record is asserted to share,
        // so this needs no knowledge of which scene is running.
        const SceneLeadingWords* record = SceneRecordOf<SceneLeadingWords>(scene);
        d.Int(record->counter);
        d.Int(record->words[0]);
        d.Int(record->words[1]);
    }
    // Packed into one array, these counters add four bytes each, unlike the eight bytes each call
    // to Int adds.
    const int32_t counters[] = {Game().stage,
                                Game().score,
                                Game().lives,
                                Game().clearCombo,
                                Game().stageTime,
                                Game().timeTick,
                                Game().collectiblesLeft,
                                Game().pickaxes,
                                Game().paused,
                                Game().cameraX,
                                Game().cameraY};
    d.Bytes(counters, sizeof counters);
    d.Int(Game().inputHeld);

    // With no player, -1 keeps the following list fields from lining up with a player's fields.
    if (const PlayerRecord* p = PlayerOf(Game().player)) {
        AddActor(d, p->actor);
        d.Int(p->state);
        d.Int(p->direction);
        d.Int(p->sequenceTimer);
    } else {
        d.Int(-1);
    }
    AddList(d, Game().enemies, true);
    AddList(d, Game().collectibles, false);
    AddList(d, Game().bonusItems, false);
    // A missing transition adds nothing at all; there is no marker for it.
    if (const Transition* t = CurrentTransition()) {
        d.Int(t->kind);
        d.Int(t->progress);
    }
    if (Game().map && Game().map->tiles) {
        const MapHeader& h = Game().map->header;
        // This hashes width times height bytes starting at the tile pointer; for example, a 40 by
        // 30 map adds 1200 bytes.
        d.Bytes(Game().map->tiles, static_cast<size_t>(h.mapWidth) * h.mapHeight);
    }
    return d.value;
}
