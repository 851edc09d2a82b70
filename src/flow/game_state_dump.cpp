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

int Slot(const Task* task) {
    return static_cast<int>(task - taskPool);
}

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

json PlayerJson() {
    const PlayerRecord* p = PlayerOf(game.player);
    if (!p) return nullptr;
    return {{"slot", Slot(game.player)}, {"x", p->actor.x},
            {"y", p->actor.y},           {"state", PlayerStateName(p->state)},
            {"direction", p->direction}, {"sequenceTimer", p->sequenceTimer}};
}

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

json ListJson(const ActorList* list, json (*entry)(Task*)) {
    json out = json::array();
    if (!list) return out;
    for (const ActorNode* node = list->head; node; node = node->next) {
        if (node->actor) out.push_back(entry(node->actor));
    }
    return out;
}

json HitBoxJson(const HitBox* box) {
    if (!box) return nullptr;
    return {{"active", box->active},
            {"touching", box->touching},
            {"kind", box->kind},
            {"x", box->x},
            {"y", box->y}};
}

json TransitionJson() {
    const Transition* t = CurrentTransition();
    if (!t) return nullptr;
    return {{"slot", Slot(game.transition)},
            {"kind", t->kind},
            {"progress", t->progress},
            {"done", t->done}};
}

json MapJson() {
    if (!game.map) return nullptr;
    const MapHeader& h = game.map->header;
    return {{"mapWidth", h.mapWidth},
            {"mapHeight", h.mapHeight},
            {"chipWidth", h.chipWidth},
            {"chipHeight", h.chipHeight},
            {"theme", game.map->theme}};
}

json AnimSetsJson() {
    json out = json::array();
    if (!game.animSets) return out;
    for (int i = 0; i < AnimSetCount; ++i) {
        const AnimSet& set = game.animSets[i];
        // The name comes from the set's file and may hold any bytes.
        out.push_back({{"imageName", plat::ValidUtf8(set.imageName)},
                       {"animCount", set.animCount},
                       {"animIndex", set.animIndex},
                       {"frame", set.frame}});
    }
    return out;
}

void WriteGameState(json& dump) {
    dump["stage"] = game.stage;
    dump["score"] = game.score;
    dump["lives"] = game.lives;
    dump["clearCombo"] = game.clearCombo;
    dump["stageTime"] = game.stageTime;
    dump["timeTick"] = game.timeTick;
    dump["collectiblesLeft"] = game.collectiblesLeft;
    dump["pickaxes"] = game.pickaxes;
    dump["paused"] = game.paused;
    dump["map"] = MapJson();
    dump["chipWidth"] = game.chipWidth;
    dump["chipHeight"] = game.chipHeight;
    dump["player"] = PlayerJson();
    dump["playerBox"] = HitBoxJson(game.playerBox);
    dump["goal"] = game.goal ? ItemJson(game.goal) : json(nullptr);
    dump["enemies"] = ListJson(game.enemies, EnemyJson);
    dump["collectibles"] = ListJson(game.collectibles, ItemJson);
    dump["bonusItems"] = ListJson(game.bonusItems, ItemJson);
    dump["hud"] = game.hud ? json{{"slot", Slot(game.hud)}} : json(nullptr);
    dump["cameraX"] = game.cameraX;
    dump["cameraY"] = game.cameraY;
    dump["transition"] = TransitionJson();
    dump["buttonMasks"] = game.buttonMasks;
    dump["inputHeld"] = game.inputHeld;
    dump["inputPressed"] = game.inputPressed;
    // "sounds" already lists what was played; the table of handles goes under its own name.
    dump["soundTable"] = game.sounds;
    dump["animSets"] = AnimSetsJson();
    dump["titleImage"] = game.titleImage;
    dump["endImage"] = game.endImage;
    dump["iconsImage"] = game.iconsImage;
    dump["glowImage"] = game.glowImage;
    dump["textGlyphs"] = game.textGlyphs.cells;
    dump["textGlyphsHighlight"] = game.textGlyphsHighlight.cells;
    dump["digitGlyphs"] = game.digitGlyphs.cells;
}

}  // namespace

void GameStateDumpInstall() {
    StateDumpAddWriter(WriteGameState);
}
