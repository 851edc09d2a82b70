/*
 * The title scene. TitleEnter clears the record, stops the sounds and fades in. TitleRun draws the
 * picture, the high score and the blinking menu, steps the menu only while no transition runs, and
 * starts a fade-out on button 1. Once that fade-out is done, TitleLeave routes to the game or
 * records the choice to quit.
 */
#include "flow/title.h"

#include "core/frame_loop.h"
#include "flow/glyph_text.h"
#include "flow/scene.h"
#include "flow/stage_scenes_common.h"
#include "flow/transition.h"
#include "host/save_data.h"
#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"

namespace {

// The blink counter runs 0..12. The selected item shows while it is below 6, and the other item
// shows all the time.
constexpr int32_t BlinkCycle = 13;  // runs per blink cycle; the item shows on the first 6
constexpr int32_t BlinkShown = 6;

}  // namespace

void TitleEnter(Task* task) {
    SceneRecordClear(task);
    StopAllSounds();
    TransitionCreate(FadeIn);
    task->proc = TitleRun;
}

void TitleRun(Task* task) {
    MenuRecord* scene = SceneRecordOf<MenuRecord>(task);
    int32_t& blink = scene->blink;
    int32_t& selection = scene->selection;

    if (const Transition* t = CurrentTransition(); t && t->done) {
        // A finished fade-in is only removed; a finished fade-out or close wipe also switches to
        // TitleLeave.
        const bool leaving = t->kind == CloseWipe || t->kind == FadeOut;
        if (leaving) task->proc = TitleLeave;
        TransitionKill();
        // The frame the fade-out is found done stays black.
        if (leaving) return;
    }
    scenes::TakeInput();

    if (!plat::RulesOnly()) plat::DrawImage(0, 0, Game().titleImage, plat::DrawOpaque);
    DrawGlyphText(4, 102, "Trial Version", 0, 1);
    if (++blink > BlinkCycle - 1) blink = 0;

    scenes::DimPanel(80, 140, 240, 194);

    char line[128];
    FormatText(line, sizeof line, "hiscore %8d", SaveInUse().hiscore);
    scenes::Centred(144, line);

    // The menu stays fixed while a fade is running, so the choice cannot change once the button
    // has been pressed.
    if (Game().transition == nullptr) scenes::StepMenu(&selection);
    const bool blinkOn = blink < BlinkShown;
    if (selection != 0 || blinkOn) scenes::Centred(164, "game start");
    if (selection != 1 || blinkOn) scenes::Centred(184, "game end");

    if (Game().transition == nullptr && scenes::Button1Pressed()) TransitionCreate(FadeOut);
}

void TitleLeave(Task* task) {
    // Waits until the fade-out has gone before acting on the choice.
    if (Game().transition != nullptr) {
        TransitionKillIfDone();
        return;
    }
    if (SceneRecordOf<MenuRecord>(task)->selection == 0) {
        task->proc = SceneRoute;
    } else {
        // The task stays on TitleLeave, and the loop learns of the quit through GameRunEnd.
        ChooseQuit();
    }
}
