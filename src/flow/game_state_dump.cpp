// Tasks and records appear as objects (null when there is none), lists as arrays of their actors
// in list order, so tools and tests can read where the game stood.
#include "flow/game_state_dump.h"

#include <nlohmann/json.hpp>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "actors/enemy.h"
#include "actors/player.h"
#include "base/text_escape.h"
#include "core/state_dump.h"
#include "flow/transition.h"
#include "state/game_state.h"
#include "world/stage_map.h"

using nlohmann::json;

namespace {

// The slot number is the task's offset from the start of the pool, so the task must be a pool
// slot; the third slot gives 2.
int Slot(const Task* task) {
    return static_cast<int>(task - TaskPool());
}

// Any state other than the three known ones is named "unknown".
const char* PlayerStateName(int32_t state) {
    switch (state) {
        case Playing:
            return "Playing";
        case Dying:
            return "Dying";
        case Clearing:
            return "Clearing";
        default:
            return "unknown";
    }
}

// JSON null when PlayerOf gives no record, so "player" is present but null while there is no
// player.
json PlayerJson() {
    const PlayerRecord* p = PlayerOf(Game().player);
    if (!p) return nullptr;
    return {{"slot", Slot(Game().player)},
            {"x", p->actor.x},
            {"y", p->actor.y},
            {"state", PlayerStateName(p->state)},
            {"direction", p->direction},
            {"sequenceTimer", p->sequenceTimer}};
}

// Used for the goal, the collectibles and the bonus items alike, each read as an ItemRecord.
json ItemJson(Task* task) {
    const ItemRecord* item = TaskRecord<ItemRecord>(task);
    return {{"slot", Slot(task)},
            {"x", item->actor.x},
            {"y", item->actor.y},
            {"animIndex", item->animIndex},
            {"kind", item->box.kind}};
}

json EnemyJson(Task* task) {
    const EnemyRecord* e = TaskRecord<EnemyRecord>(task);
    return {{"slot", Slot(task)}, {"x", e->actor.x},           {"y", e->actor.y},
            {"kind", e->kind},    {"direction", e->direction}, {"pauseTimer", e->pauseTimer}};
}

// Walks from head along next; nodes without an actor are skipped, so the array can be shorter than
// the list. A missing list gives an empty array, not null.
json ListJson(const ActorList* list, json (*entry)(Task*)) {
    json out = json::array();
    if (!list) return out;
    for (const ActorNode* node = list->head; node; node = node->next) {
        if (node->actor) out.push_back(entry(node->actor));
    }
    return out;
}

// JSON null when there is no box.
json HitBoxJson(const HitBox* box) {
    if (!box) return nullptr;
    return {{"active", box->active},
            {"touching", box->touching},
            {"kind", box->kind},
            {"x", box->x},
            {"y", box->y}};
}

// The slot comes from Game().transition, while the other fields come from CurrentTransition();
// null when there is no current transition.
json TransitionJson() {
    const Transition* t = CurrentTransition();
    if (!t) return nullptr;
    return {{"slot", Slot(Game().transition)},
            {"kind", t->kind},
            {"progress", t->progress},
            {"done", t->done}};
}

// Null when no map is loaded; the map's own chip size is reported here, apart from the top-level
// chipWidth and chipHeight.
json MapJson() {
    if (!Game().map) return nullptr;
    const MapHeader& h = Game().map->header;
    return {{"mapWidth", h.mapWidth},
            {"mapHeight", h.mapHeight},
            {"chipWidth", h.chipWidth},
            {"chipHeight", h.chipHeight},
            {"theme", Game().map->theme}};
}

// An empty array before the sets are loaded; after that, exactly AnimSetCount entries in index
// order.
json AnimSetsJson() {
    json out = json::array();
    if (!Game().animSets) return out;
    for (int i = 0; i < AnimSetCount; ++i) {
        const AnimSet& set = Game().animSets[i];
        // The name comes from the set's file and may hold any bytes.
        out.push_back({{"imageName", plat::ValidUtf8(set.imageName)},
                       {"animCount", set.animCount},
                       {"cellWidth", set.cellWidth},
                       {"cellHeight", set.cellHeight},
                       {"animIndex", set.animIndex},
                       {"frame", set.frame}});
    }
    return out;
}

// Runs as a dump writer after the core fields, so the game's keys sit beside "frames", "scene" and
// "sounds" in the same object.
void WriteGameState(json& dump) {
    dump["stage"] = Game().stage;
    dump["score"] = Game().score;
    dump["lives"] = Game().lives;
    dump["clearCombo"] = Game().clearCombo;
    dump["stageTime"] = Game().stageTime;
    dump["timeTick"] = Game().timeTick;
    dump["collectiblesLeft"] = Game().collectiblesLeft;
    dump["pickaxes"] = Game().pickaxes;
    dump["paused"] = Game().paused;
    dump["map"] = MapJson();
    dump["chipWidth"] = Game().chipWidth;
    dump["chipHeight"] = Game().chipHeight;
    dump["player"] = PlayerJson();
    dump["playerBox"] = HitBoxJson(Game().playerBox);
    // Null when there is no goal task; otherwise the goal is shown in the same form as any item.
    dump["goal"] = Game().goal ? ItemJson(Game().goal) : json(nullptr);
    dump["enemies"] = ListJson(Game().enemies, EnemyJson);
    dump["collectibles"] = ListJson(Game().collectibles, ItemJson);
    dump["bonusItems"] = ListJson(Game().bonusItems, ItemJson);
    // The HUD is reported only by its slot.
    dump["hud"] = Game().hud ? json{{"slot", Slot(Game().hud)}} : json(nullptr);
    dump["cameraX"] = Game().cameraX;
    dump["cameraY"] = Game().cameraY;
    dump["transition"] = TransitionJson();
    dump["buttonMasks"] = Game().buttonMasks;
    dump["inputHeld"] = Game().inputHeld;
    dump["inputPressed"] = Game().inputPressed;
    // "sounds" already lists what was played; the table of handles goes under its own name.
    dump["soundTable"] = Game().sounds;
    dump["animSets"] = AnimSetsJson();
    dump["titleImage"] = Game().titleImage;
    dump["endImage"] = Game().endImage;
    dump["iconsImage"] = Game().iconsImage;
    dump["glowImage"] = Game().glowImage;
    dump["textGlyphs"] = Game().textGlyphs.cells;
    dump["textGlyphsHighlight"] = Game().textGlyphsHighlight.cells;
    dump["digitGlyphs"] = Game().digitGlyphs.cells;
}

}  // namespace

// Each call adds WriteGameState again, which is why InstallGameHooks makes this call only once.
void GameStateDumpInstall() {
    StateDumpAddWriter(WriteGameState);
}
