// The stage-clear results: time bonus, extra life on three clears in a row, the save.
#include <algorithm>

#include "flow/glyph_text.h"
#include "flow/hud.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/stage_scenes_common.h"
#include "flow/transition.h"
#include "host/save_data.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace {

// Runs only on the scene's first run. For example, 120 units left give a bonus of 1200, and the
// score is capped at ScoreCap before the high score is updated.
void ClearBookkeeping(StageClearRecord* scene) {
    TaskKill(Game().hud);
    Game().hud = nullptr;
    int32_t& timeBonus = scene->timeBonus;
    int32_t& extraLife = scene->extraLife;
    timeBonus = Game().stageTime * TimeBonusPerUnit;
    // In 64 bits, so a score near the cap plus a bonus cannot wrap before it is capped.
    Game().score =
        static_cast<int32_t>(std::min<int64_t>(int64_t{Game().score} + timeBonus, ScoreCap));
    SaveInUse().hiscore = std::max(SaveInUse().hiscore, Game().score);
    // The third clear in a row removes 3 from the combo and gives one life, capped at MaxLives
    // (99); a lost life in play sets the combo back to 0.
    if (++Game().clearCombo >= 3) {
        Game().clearCombo -= 3;
        extraLife = 1;
        Game().lives = std::min(Game().lives + 1, MaxLives);
    }
    // Clearing stage 4 raises the furthest stage to at least 5, while clearing stage 15 leaves it
    // at 15.
    SaveInUse().furthestStage =
        std::min(std::max(SaveInUse().furthestStage, Game().stage + 1), LastStage);
    SaveDataWrite();
}

}  // namespace

void StageClearEnter(Task* task) {
    StageClearRecord* scene = SceneRecordOf<StageClearRecord>(task);
    // Counter 0 does the bookkeeping, runs 1..60 wait, and at 61 the jingle starts and
    // StageClearRun takes over with the counter at 62.
    if (scene->counter == 0) {
        ClearBookkeeping(scene);
    } else if (scene->counter > 60) {
        plat::PlaySound(Game().sounds[SoundStageClear], plat::PlayOnce, plat::PlayRestart);
        task->proc = StageClearRun;
    }
    ++scene->counter;
}

void StageClearRun(Task* task) {
    StageClearRecord* scene = SceneRecordOf<StageClearRecord>(task);
    TransitionKillIfDone();
    scenes::TakeInput();
    char line[128];
    FormatText(line, sizeof line, "stage %d clear", Game().stage);
    scenes::Centred(72, line);
    FormatText(line, sizeof line, "TimeBonus     %8d", scene->timeBonus);
    scenes::Centred(112, line);
    FormatText(line, sizeof line, "Score         %8d", Game().score);
    scenes::Centred(124, line);
    // The results stand without a prompt until the counter passes 150; after that it stops
    // counting and waits for button 1.
    if (scene->counter <= 150) {
        ++scene->counter;
        return;
    }
    if (scene->extraLife == 1) scenes::Centred(200, "CLEAR COMBO 3 >>> 1UP");
    scenes::Centred(208, "press button1");
    if (scenes::Button1Pressed()) task->proc = StageClearLeave;
}

void StageClearLeave(Task* task) {
    // After the last stage the counter is reset for the ending. Otherwise only the stage is
    // removed here, and SceneRoute leads to the intro, whose leave step loads the next stage.
    if (Game().stage >= LastStage) {
        SceneRecordOf<StageClearRecord>(task)->counter = 0;
        task->proc = EndingEnter;
        return;
    }
    ++Game().stage;
    StageReset(StageResetKind::RemoveOnly);
    task->proc = SceneRoute;
}
