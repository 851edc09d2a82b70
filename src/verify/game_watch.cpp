#include "verify/game_watch.h"

#include <algorithm>

#include "core/frame_loop.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"
#include "host/save_data.h"
#include "state/game_state.h"

namespace verify {

namespace {

// The scenes of the title, where no game is being played.
bool OnTitle(TaskProc proc) {
    return proc == SceneBoot || proc == SceneIdle || proc == TitleEnter || proc == TitleRun ||
           proc == TitleLeave;
}

void EndGame(GameWatch* watch) {
    watch->phase = GamePhase::Ended;
    watch->score = saveData.hiscore;
    watch->passes = frameLoop.passesRun;
}

}  // namespace

void GameWatchAfterPass(GameWatch* watch) {
    if (watch->phase == GamePhase::Ended || frameLoop.sceneTask == nullptr) return;
    const TaskProc scene = frameLoop.sceneTask->proc;
    if (watch->phase == GamePhase::NotStarted) {
        if (OnTitle(scene)) return;
        watch->phase = GamePhase::Playing;
    }
    watch->furthestStage = std::max(watch->furthestStage, game.stage);
    // Play reaches the title again only through F2 (game over and the ending lead there too, but
    // the game has ended before).
    if (scene == GameOverEnter || scene == EndingEnter || OnTitle(scene)) EndGame(watch);
}

void GameWatchPlayStopped(GameWatch* watch) {
    if (watch->phase == GamePhase::Playing) EndGame(watch);
}

}  // namespace verify
