/*
 * Runs the game's life cycle around the scenes. SceneBoot loads the sounds, pictures and animation
 * sets once, makes the three actor lists and the pause overlay, resets the game and hands the
 * scene task to the title. GameReset and StageReset remove the stage's tasks before setting fresh
 * counters, and StageReset then loads the next stage; a refused load is kept in the current
 * SceneChoices, and GameRunEnd reports it to the loop. Every choice goes through
 * currentSceneChoices, a per-thread pointer that falls back to one record for the whole process.
 * GameTeardown releases the map, the animation sets and the lists.
 */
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
#include "flow/scene_choices.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"
#include "flow/transition.h"
#include "host/save_data.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

// The record each thread uses until UseSceneChoices points it at a session's own.
SceneChoices processChoices;

// SceneBoot loads entry i into Game().sounds[i], so this order must follow the sound indices such
// as SoundMusic and SoundStageClear.
constexpr const char* SoundFiles[SoundCount] = {
    "se_t/main.wav", "se_t/sclr.wav", "se_t/gclr.wav", "se_t/se01.wav",
    "se_t/se02.wav", "se_t/se03.wav", "se_t/se04.wav", "se_t/goal.wav",
    "se_t/se05.wav", "se_t/se06.wav", "se_t/se07.wav",
};

// Kills the actor only when there is one, and always empties the field, so a second call or a
// stage without a goal does nothing more.
void KillActorField(Task** field) {
    if (*field) ActorKill(*field);
    *field = nullptr;
}

// The stage's tasks, in this order: the transition, the bonus items, the goal, the
// collectibles, the enemies, the player and the HUD.
void RemoveStageTasks() {
    TransitionKill();
    ActorListClear(Game().bonusItems);
    KillActorField(&Game().goal);
    ActorListClear(Game().collectibles);
    ActorListClear(Game().enemies);
    KillActorField(&Game().player);
    Game().playerBox = nullptr;
    TaskKill(Game().hud);
    Game().hud = nullptr;
}

}  // namespace

// Set before any code runs, so a thread that never calls UseSceneChoices reads the process's
// record.
thread_local constinit SceneChoices* currentSceneChoices = &processChoices;

void UseSceneChoices(SceneChoices* choices) {
    currentSceneChoices = choices != nullptr ? choices : &processChoices;
}

void SetStartStage(int32_t stage) {
    currentSceneChoices->startStage = stage;
}

void ChooseQuit() {
    currentSceneChoices->quitChosen = true;
}

// A refusal outranks a quit: with both set, the loop is told StageRefused.
RunEnd GameRunEnd() {
    if (currentSceneChoices->stageRefused) return RunEnd::StageRefused;
    return currentSceneChoices->quitChosen ? RunEnd::Quit : RunEnd::None;
}

void SceneRecordClear(Task* task) {
    std::memset(task->work, 0, sizeof task->work);
}

void StopAllSounds() {
    for (int32_t sound : Game().sounds) plat::StopSound(sound);
}

void SceneBoot(Task* task) {
    currentSceneChoices->stageRefused =
        false;  // a new program run (or test) starts with no refusal on record
    // Keeps the save's furthest stage within 1..LastStage, so 0 becomes 1 and 20 becomes 15.
    if (SaveInUse().furthestStage < 1) SaveInUse().furthestStage = 1;
    if (SaveInUse().furthestStage > LastStage) SaveInUse().furthestStage = LastStage;

    Game().transition = nullptr;
    Game().enemies = ActorListCreate();
    Game().collectibles = ActorListCreate();
    Game().bonusItems = ActorListCreate();

    for (int i = 0; i < SoundCount; ++i) Game().sounds[i] = plat::LoadSound(SoundFiles[i], 3, -1);
    // The state dump gets the loaded sound handles once all of them are in Game().sounds.
    StateDumpSetSoundTable(Game().sounds, SoundCount);
    AnimSetsLoadAll();

    Game().titleImage = plat::LoadImage("grp_t/title.png", 0);
    Game().endImage = plat::LoadImage("grp_t/trialend.png", 0);
    Game().iconsImage = plat::LoadImage("grp_t/icons.png", 0);
    Game().glowImage = plat::LoadImage("grp_t/j_effect.png", 0);

    TaskCreate(PauseOverlayRun, TaskPriority::PauseOverlay);
    // The title begins from a reset game: the start stage, StartingLives, no score and no stage
    // tasks.
    GameReset();
    task->proc = TitleEnter;
}

void GameReset() {
    // Cleared here so that a new game does not carry the earlier "game end" into GameRunEnd.
    currentSceneChoices->quitChosen = false;
    Game().paused = NotPaused;
    std::memcpy(Game().buttonMasks, defaultButtonMasks, sizeof Game().buttonMasks);
    Game().stage = currentSceneChoices->startStage;
    Game().stageTime = 300;
    Game().score = 0;
    Game().lives = StartingLives;
    Game().pickaxes = 0;
    StopAllSounds();
    RemoveStageTasks();
}

// RemoveOnly returns true right away without loading; StartAfresh returns false when the stage was
// refused. The time rule gives stage 15 300 units and stage 60 500 units.
bool StageReset(StageResetKind kind) {
    RemoveStageTasks();
    if (kind == StageResetKind::RemoveOnly) return true;
    // A refused stage says why on standard error; the run ends before the next pass.
    const base::Result<void> loaded = StageLoad();
    currentSceneChoices->stageRefused = !loaded;
    if (currentSceneChoices->stageRefused) std::fprintf(stderr, "zq: %s\n", loaded.error().c_str());
    if (!currentSceneChoices->stageRefused) {
        StageSpawnActors();
        HudCreate();
        TransitionCreate(OpenWipe);
        plat::PlaySound(Game().sounds[SoundMusic], plat::PlayLoop, plat::PlayRestart);
    }
    // Stages from 60 on would get 500 units. The fifteen stages never do, but --stage takes up
    // to 99 and a data folder may hold such maps, so the rule stays as the game has it.
    Game().stageTime = Game().stage < 60 ? 300 : 500;
    // Reset so that the first time unit of the stage lasts a full FramesPerTimeUnit runs.
    Game().timeTick = 0;
    Game().pickaxes = 0;
    return !currentSceneChoices->stageRefused;
}

void SceneRoute(Task* task) {
    // Zero lives still plays. Only -1, after the last life is lost, leads to the game over, so
    // StartingLives 3 gives four tries.
    task->proc = Game().lives >= 0 ? StageIntroEnter : GameOverEnter;
}

void GameTeardown() {
    RemoveStageTasks();
    if (Game().map) {
        StageMapFree(Game().map);
        Game().map = nullptr;
    }
    AnimSetsFreeAll();
    // The lists are freed only after RemoveStageTasks has emptied them, and their pointers are set
    // to null.
    for (ActorList** list : {&Game().enemies, &Game().collectibles, &Game().bonusItems}) {
        ActorListFree(*list);
        *list = nullptr;
    }
}
