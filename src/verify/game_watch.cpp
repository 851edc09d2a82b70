#include "verify/game_watch.h"

#include <algorithm>

#include "core/frame_loop.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"
#include "state/game_state.h"

namespace verify {

namespace {

// The scenes of the title, where no game is being played.
bool OnTitle(TaskProc proc) {
    return proc == SceneBoot || proc == SceneIdle || proc == TitleEnter || proc == TitleRun ||
           proc == TitleLeave;
}

// The pass whose stage clear has just banked the score: the clear's first pass, which leaves its
// counter at 1.
bool ScoreJustBanked(Task* scene) {
    return scene->proc == StageClearEnter && SceneRecordOf<StageClearRecord>(scene)->counter == 1;
}

void EndGame(GameWatch* watch) {
    watch->phase = GamePhase::Ended;
    watch->passes = Loop().passesRun;
}

}  // namespace

void GameWatchAfterPass(GameWatch* watch) {
    if (Loop().sceneTask == nullptr) return;
    const TaskProc scene = Loop().sceneTask->proc;
    if (watch->phase == GamePhase::Ended) {
        // Game over and the ending lead to the title; the next game starts from there.
        if (!OnTitle(scene)) return;
        watch->phase = GamePhase::NotStarted;
    }
    if (watch->phase == GamePhase::NotStarted) {
        if (OnTitle(scene)) return;
        watch->phase = GamePhase::Playing;
        ++watch->game;
        watch->score = 0;
        watch->furthestStage = 0;
    }
    watch->furthestStage = std::max(watch->furthestStage, Game().stage);
    if (ScoreJustBanked(Loop().sceneTask)) {
        watch->score = std::max<int64_t>(watch->score, Game().score);
    }
    // Play reaches the title again only through F2 (game over and the ending lead there too, but
    // the game has ended before).
    if (scene == GameOverEnter || scene == EndingEnter || OnTitle(scene)) EndGame(watch);
}

void GameWatchPlayStopped(GameWatch* watch) {
    if (watch->phase == GamePhase::Playing) EndGame(watch);
}

}  // namespace verify
