/*
 * Reads the running scene from the procedure held by the scene task, and turns the sequence of
 * phases into stage starts. StageStartedBy keeps the last stage between calls, so it must see
 * every pass, in order, with the same StageStarts.
 */
#include "flow/race_phase.h"

#include "core/frame_loop.h"
#include "flow/stage_scenes.h"
#include "flow/title.h"
#include "state/game_state.h"

namespace {

// Any procedure not listed here, such as the boot, the game over or the end screen, counts as
// Elsewhere.
RaceScene SceneOf(TaskProc proc) {
    if (proc == TitleEnter || proc == TitleRun || proc == TitleLeave) return RaceScene::Title;
    if (proc == StageIntroEnter || proc == StageIntroRun || proc == StageIntroLeave) {
        return RaceScene::Intro;
    }
    if (proc == PlayRun) return RaceScene::Play;
    if (proc == StageClearEnter || proc == StageClearRun || proc == StageClearLeave) {
        return RaceScene::Cleared;
    }
    return RaceScene::Elsewhere;
}

}  // namespace

RacePhase CurrentRacePhase() {
    RacePhase phase;
    // With no scene task, the phase stays Elsewhere at stage 0.
    if (Loop().sceneTask == nullptr) return phase;
    phase.scene = SceneOf(Loop().sceneTask->proc);
    phase.stage = Game().stage;
    return phase;
}

int32_t StageStartedBy(StageStarts* starts, const RacePhase& phase) {
    switch (phase.scene) {
        case RaceScene::Title:
            starts->lastStage = 0;
            return 0;
        case RaceScene::Intro:
        case RaceScene::Play:
            // After stage 1 is cleared, stage 2's intro returns 2. Its play, and a return to its
            // intro after a life lost, both return 0.
            if (phase.stage == starts->lastStage) return 0;
            starts->lastStage = phase.stage;
            return phase.stage;
        case RaceScene::Cleared:
            starts->lastStage = phase.stage;
            return 0;
        // Elsewhere keeps lastStage, so a continue after the game over does not start the stage
        // again.
        case RaceScene::Elsewhere:
            return 0;
    }
    return 0;
}
