// The stage intro and play.
#include "actors/player.h"
#include "flow/game_state.h"
#include "flow/glyph_text.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/stage_scenes_common.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "world/camera.h"
#include "world/map_draw.h"

void StageIntroEnter(Task* task) {
    SceneRecordClear(task);
    // The clear jingle of the stage before plays on into this intro.
    for (int i = 0; i < SoundCount; ++i) {
        if (i != SoundStageClear) plat::StopSound(game.sounds[i]);
    }
    task->proc = StageIntroRun;
}

void StageIntroRun(Task* task) {
    SceneRecord* scene = SceneRecordOf(task);
    ++scene->counter;
    scenes::Centred(72, "stage");
    char number[16];
    FormatText(number, sizeof number, "%d", game.stage);
    scenes::Centred(80, number);
    if (scene->counter == 60) TransitionCreate(FadeOut);
    if (const Transition* t = CurrentTransition(); t && t->done) task->proc = StageIntroLeave;
}

void StageIntroLeave(Task* task) {
    TransitionKillIfDone();
    StageReset(0);
    task->proc = PlayRun;
}

void PlayRun(Task*) {
    if (const Transition* t = CurrentTransition(); t && t->done && t->kind == OpenWipe) {
        TransitionKill();
    }
    scenes::TakeInput();
    CameraFollow();
    if (PlayerRecord* player = PlayerOf(game.player); player && player->state == Playing) {
        if (scenes::Button1Pressed()) {
            // The run that toggles does not count towards the timer.
            game.paused = game.paused == 1 ? 0 : 1;
        } else if (game.paused == 0 && ++game.timeTick >= FramesPerTimeUnit) {
            game.timeTick = 0;
            if (--game.stageTime <= 0) {
                player->state = Dying;
                plat::StopSound(game.sounds[SoundMusic]);
                plat::PlaySound(game.sounds[SoundMiss], 1, 1);
            }
        }
    }
    // The map is drawn on every run: paused, dying or clearing.
    MapDraw(game.cameraX, game.cameraY);
}
