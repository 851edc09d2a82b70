// The game over with its "continue" / "game end" menu, and the end screen after the last stage.
#include "flow/glyph_text.h"
#include "flow/scene.h"
#include "flow/stage_scenes.h"
#include "flow/stage_scenes_common.h"
#include "flow/title.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"

namespace {

// A done transition is killed; true when it was a fade-out, after which the run draws nothing.
bool FadeOutFinished(Task* task, TaskProc leave) {
    const Transition* t = CurrentTransition();
    if (t == nullptr || !t->done) return false;
    const bool fadeOut = t->kind == FadeOut;
    if (fadeOut) task->proc = leave;
    TransitionKill();
    return fadeOut;
}

// Waits for a transition still there, killing it once done; true when none is left.
bool TransitionGone() {
    if (Game().transition == nullptr) return true;
    TransitionKillIfDone();
    return false;
}

}  // namespace

void GameOverEnter(Task* task) {
    MenuRecord* scene = SceneRecordOf<MenuRecord>(task);
    if (scene->counter == 0) {
        SceneRecordClear(task);
        StopAllSounds();
        scene->counter = 1;
    } else if (scene->counter > 60) {
        TransitionCreate(FadeIn);
        task->proc = GameOverRun;
        ++scene->counter;
    } else {
        ++scene->counter;
    }
}

void GameOverRun(Task* task) {
    if (FadeOutFinished(task, GameOverLeave)) return;
    MenuRecord* scene = SceneRecordOf<MenuRecord>(task);
    int32_t& blink = scene->blink;
    int32_t& selection = scene->selection;
    scenes::TakeInput();
    scenes::Centred(72, "game over");
    char line[128];
    FormatText(line, sizeof line, "stage %3d", Game().stage);
    scenes::Centred(88, line);
    FormatText(line, sizeof line, "score %8d", Game().score);
    scenes::Centred(96, line);
    if (++blink > 12) blink = 0;
    // Unlike the title, the menu is drawn before the selection changes, so a change shows on the
    // next run.
    const bool blinkOn = blink < 6;
    if (selection != 0 || blinkOn) DrawGlyphText(128, 120, "continue", 0, 0);
    if (selection != 1 || blinkOn) DrawGlyphText(128, 132, "game end", 0, 0);
    if (Game().transition == nullptr) {
        scenes::StepMenu(&selection);
        if (scenes::Button1Pressed()) TransitionCreate(FadeOut);
    }
}

void GameOverLeave(Task* task) {
    if (!TransitionGone()) return;
    Game().lives = StartingLives;
    Game().score = 0;
    Game().clearCombo = 0;
    if (SceneRecordOf<MenuRecord>(task)->selection == 0) {
        StageReset(StageResetKind::RemoveOnly);
        task->proc = SceneRoute;
    } else {
        GameReset();
        task->proc = TitleEnter;
    }
}

void EndingEnter(Task* task) {
    EndingRecord* scene = SceneRecordOf<EndingRecord>(task);
    if (scene->counter == 0) {
        SceneRecordClear(task);
        StopAllSounds();
        scene->counter = 1;
    } else if (scene->counter <= 60) {
        ++scene->counter;
    } else {
        TransitionCreate(FadeIn);
        plat::PlaySound(Game().sounds[SoundGameClear], plat::PlayOnce, plat::PlayRestart);
        task->proc = EndingRun;
        scene->counter = 0;
    }
}

void EndingRun(Task* task) {
    if (FadeOutFinished(task, EndingLeave)) return;
    EndingRecord* scene = SceneRecordOf<EndingRecord>(task);
    int32_t& exitRequested = scene->exitRequested;
    ++scene->counter;
    scenes::TakeInput();
    if (!plat::RulesOnly()) plat::DrawImage(0, 0, Game().endImage, plat::DrawOpaque);
    if (scene->counter > 180) {
        scenes::DimPanel(80, 204, 240, 228);
        scenes::Centred(208, "your score");
        char line[128] = {};
        FormatText(line, sizeof line, "%8d", Game().score);
        scenes::Centred(218, line);
    }
    // The counter steps by two each run, as it always has.
    ++scene->counter;
    if (scene->counter > 380) {
        DrawGlyphText(216, 232, "press button1", 0, 0);
        if (scenes::Button1Pressed() && exitRequested == 0) {
            TransitionCreate(FadeOut);
            exitRequested = 1;
        }
    }
}

void EndingLeave(Task* task) {
    if (!TransitionGone()) return;
    StopAllSounds();
    GameReset();
    task->proc = TitleEnter;
}
