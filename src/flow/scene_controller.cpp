#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "actors/stage_spawn.h"
#include "core/frame_loop.h"
#include "core/game_hooks.h"
#include "core/input.h"
#include "core/state_dump.h"
#include "flow/hud.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"
#include "flow/transition.h"
#include "host/save_data.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

int32_t startStage = 1;

// The game's wish to end the run, answered to the frame loop through gameHooks.runEnd: the
// title's "game end" (cleared by GameReset, as F2 in the same pass takes it back) and a stage
// that could not be loaded.
bool quitChosen = false;
bool stageRefused = false;

constexpr const char* SoundFiles[SoundCount] = {
    "se_t/main.wav", "se_t/sclr.wav", "se_t/gclr.wav", "se_t/se01.wav",
    "se_t/se02.wav", "se_t/se03.wav", "se_t/se04.wav", "se_t/goal.wav",
    "se_t/se05.wav", "se_t/se06.wav", "se_t/se07.wav",
};

void KillActorField(Task** field) {
    if (*field) ActorKill(*field);
    *field = nullptr;
}

// The stage's tasks, in this order: the transition, the bonus items, the goal, the
// collectibles, the enemies, the player and the HUD.
void RemoveStageTasks() {
    TransitionKill();
    ActorListClear(game.bonusItems);
    KillActorField(&game.goal);
    ActorListClear(game.collectibles);
    ActorListClear(game.enemies);
    KillActorField(&game.player);
    game.playerBox = nullptr;
    TaskKill(game.hud);
    game.hud = nullptr;
}

}  // namespace

void SetStartStage(int32_t stage) {
    startStage = stage;
}

void ChooseQuit() {
    quitChosen = true;
}

RunEnd GameRunEnd() {
    if (stageRefused) return RunEnd::StageRefused;
    return quitChosen ? RunEnd::Quit : RunEnd::None;
}

void SceneRecordClear(Task* task) {
    std::memset(task->work, 0, sizeof task->work);
}

void StopAllSounds() {
    for (int32_t sound : game.sounds) plat::StopSound(sound);
}

void SceneBoot(Task* task) {
    stageRefused = false;  // a new program run (or test) starts with no refusal on record
    if (saveData.furthestStage < 1) saveData.furthestStage = 1;
    if (saveData.furthestStage > LastStage) saveData.furthestStage = LastStage;

    game.transition = nullptr;
    game.enemies = ActorListCreate();
    game.collectibles = ActorListCreate();
    game.bonusItems = ActorListCreate();

    for (int i = 0; i < SoundCount; ++i) game.sounds[i] = plat::LoadSound(SoundFiles[i], 3, -1);
    StateDumpSetSoundTable(game.sounds, SoundCount);
    AnimSetsLoadAll();

    game.titleImage = plat::LoadImage("grp_t/title.png", 0);
    game.endImage = plat::LoadImage("grp_t/trialend.png", 0);
    game.iconsImage = plat::LoadImage("grp_t/icons.png", 0);
    game.glowImage = plat::LoadImage("grp_t/j_effect.png", 0);

    TaskCreate(PauseOverlayRun, TaskPriority::PauseOverlay);
    GameReset();
    task->proc = TitleEnter;
}

void GameReset() {
    quitChosen = false;
    game.paused = NotPaused;
    std::memcpy(game.buttonMasks, defaultButtonMasks, sizeof game.buttonMasks);
    game.stage = startStage;
    game.stageTime = 300;
    game.score = 0;
    game.lives = StartingLives;
    game.pickaxes = 0;
    StopAllSounds();
    RemoveStageTasks();
}

bool StageReset(StageResetKind kind) {
    RemoveStageTasks();
    if (kind == StageResetKind::RemoveOnly) return true;
    // A refused stage says why on standard error; the run ends before the next pass.
    const base::Result<void> loaded = StageLoad();
    stageRefused = !loaded;
    if (stageRefused) std::fprintf(stderr, "zq: %s\n", loaded.error().c_str());
    if (!stageRefused) {
        StageSpawnActors();
        HudCreate();
        TransitionCreate(OpenWipe);
        plat::PlaySound(game.sounds[SoundMusic], plat::PlayLoop, plat::PlayRestart);
    }
    // Stages from 60 on would get 500 units. The fifteen stages never do, but --stage takes up
    // to 99 and a data folder may hold such maps, so the rule stays as the game has it.
    game.stageTime = game.stage < 60 ? 300 : 500;
    game.timeTick = 0;
    game.pickaxes = 0;
    return !stageRefused;
}

void SceneRoute(Task* task) {
    task->proc = game.lives >= 0 ? StageIntroEnter : GameOverEnter;
}

void GameTeardown() {
    RemoveStageTasks();
    if (game.map) {
        StageMapFree(game.map);
        game.map = nullptr;
    }
    AnimSetsFreeAll();
    for (ActorList** list : {&game.enemies, &game.collectibles, &game.bonusItems}) {
        ActorListFree(*list);
        *list = nullptr;
    }
}
