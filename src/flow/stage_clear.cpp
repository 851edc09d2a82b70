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

void ClearBookkeeping(StageClearRecord* scene) {
    TaskKill(game.hud);
    game.hud = nullptr;
    int32_t& timeBonus = scene->timeBonus;
    int32_t& extraLife = scene->extraLife;
    timeBonus = game.stageTime * TimeBonusPerUnit;
    // In 64 bits, so a score near the cap plus a bonus cannot wrap before it is capped.
    game.score = static_cast<int32_t>(std::min<int64_t>(int64_t{game.score} + timeBonus, ScoreCap));
    saveData.hiscore = std::max(saveData.hiscore, game.score);
    if (++game.clearCombo >= 3) {
        game.clearCombo -= 3;
        extraLife = 1;
        game.lives = std::min(game.lives + 1, MaxLives);
    }
    saveData.furthestStage = std::min(std::max(saveData.furthestStage, game.stage + 1), LastStage);
    SaveDataWrite();
}

}  // namespace

void StageClearEnter(Task* task) {
    StageClearRecord* scene = SceneRecordOf<StageClearRecord>(task);
    if (scene->counter == 0) {
        ClearBookkeeping(scene);
    } else if (scene->counter > 60) {
        plat::PlaySound(game.sounds[SoundStageClear], plat::PlayOnce, plat::PlayRestart);
        task->proc = StageClearRun;
    }
    ++scene->counter;
}

void StageClearRun(Task* task) {
    StageClearRecord* scene = SceneRecordOf<StageClearRecord>(task);
    TransitionKillIfDone();
    scenes::TakeInput();
    char line[128];
    FormatText(line, sizeof line, "stage %d clear", game.stage);
    scenes::Centred(72, line);
    FormatText(line, sizeof line, "TimeBonus     %8d", scene->timeBonus);
    scenes::Centred(112, line);
    FormatText(line, sizeof line, "Score         %8d", game.score);
    scenes::Centred(124, line);
    if (scene->counter <= 150) {
        ++scene->counter;
        return;
    }
    if (scene->extraLife == 1) scenes::Centred(200, "CLEAR COMBO 3 >>> 1UP");
    scenes::Centred(208, "press button1");
    if (scenes::Button1Pressed()) task->proc = StageClearLeave;
}

void StageClearLeave(Task* task) {
    if (game.stage >= LastStage) {
        SceneRecordOf<StageClearRecord>(task)->counter = 0;
        task->proc = EndingEnter;
        return;
    }
    ++game.stage;
    StageReset(StageResetKind::RemoveOnly);
    task->proc = SceneRoute;
}
