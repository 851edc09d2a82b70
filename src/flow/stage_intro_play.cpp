// The stage intro and play.
#include "actors/player.h"
#include "flow/glyph_text.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/stage_scenes_common.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/camera.h"
#include "world/map_draw.h"

void StageIntroEnter(Task* task) {
    SceneRecordClear(task);
    // The clear jingle of the stage before plays on into this intro.
    for (int i = 0; i < SoundCount; ++i) {
        if (i != SoundStageClear) plat::StopSound(Game().sounds[i]);
    }
    task->proc = StageIntroRun;
}

void StageIntroRun(Task* task) {
    PlayRecord* scene = SceneRecordOf<PlayRecord>(task);
    ++scene->counter;
    scenes::Centred(72, "stage");
    char number[16];
    FormatText(number, sizeof number, "%d", Game().stage);
    scenes::Centred(80, number);
    if (scene->counter == 60) TransitionCreate(FadeOut);
    if (const Transition* t = CurrentTransition(); t && t->done) task->proc = StageIntroLeave;
}

void StageIntroLeave(Task* task) {
    TransitionKillIfDone();
    StageReset(StageResetKind::StartAfresh);
    PlayRecord* scene = SceneRecordOf<PlayRecord>(task);
    scene->closingWipe = nullptr;
    scene->closingWipeMade = 0;
    task->proc = PlayRun;
}

namespace {

// The end of the player's dying or clearing sequence. The scene runs after the player, so this
// sees the report of the player's update in the same frame. The first time the scene closes the
// screen; once its own wipe is done (at once when the pool had no slot for one) it removes the
// stage, settles lives and combo, and hands over to the next scene, whose first run comes in this
// same frame. Returns true when it has handed over.
bool EndSequence(Task* task, PlayerRecord* player) {
    PlayRecord* scene = SceneRecordOf<PlayRecord>(task);
    if (scene->closingWipeMade == 0) {
        // The opening wipe is long gone by now; should one linger, it must not outlive the stage.
        if (Game().transition != nullptr) TransitionKill();
        scene->closingWipe = TransitionCreate(CloseWipe);
        scene->closingWipeMade = 1;
        return false;
    }
    // Only the wipe this scene made counts.
    if (scene->closingWipe != nullptr) {
        if (Game().transition != scene->closingWipe) return false;
        const Transition* wipe = CurrentTransition();
        if (wipe == nullptr || wipe->done != 1) return false;
    }
    TaskProc next = SceneRoute;
    if (player->state == Clearing) {
        next = StageClearEnter;
        StageReset(StageResetKind::RemoveOnly);
    } else {
        StageReset(StageResetKind::RemoveOnly);
        Game().lives -= 1;
        Game().clearCombo = 0;
    }
    SceneRecordClear(task);
    task->proc = next;
    next(task);
    return true;
}

}  // namespace

void PlayRun(Task* task) {
    // A paused frame does not update the player, so its sequence stands still too.
    if (PlayerRecord* player = PlayerOf(Game().player);
        player && player->sequenceOver && Game().paused != Paused) {
        if (EndSequence(task, player)) return;
    }
    if (const Transition* t = CurrentTransition(); t && t->done && t->kind == OpenWipe) {
        TransitionKill();
    }
    scenes::TakeInput();
    if (const PlayerRecord* player = PlayerOf(Game().player)) {
        CameraFollow(player->actor.x, player->actor.y);
    }
    if (PlayerRecord* player = PlayerOf(Game().player); player && player->state == Playing) {
        if (scenes::Button1Pressed()) {
            // The run that toggles does not count towards the timer.
            Game().paused = Game().paused == Paused ? NotPaused : Paused;
        } else if (Game().paused == NotPaused && ++Game().timeTick >= FramesPerTimeUnit) {
            Game().timeTick = 0;
            if (--Game().stageTime <= 0) PlayerEnterSequence(player, Dying);
        }
    }
    // The map is drawn on every run: paused, dying or clearing.
    MapDraw(Game().cameraX, Game().cameraY);
}
