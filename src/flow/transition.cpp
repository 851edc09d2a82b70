/*
 * Draws and advances the one screen-change animation that game.transition points at.
 * TransitionCreate makes its task. The task's first run, TransitionStart, sets black and a 320 by
 * 240 area and swaps the task's procedure to TransitionRun. Each later frame, TransitionRun draws
 * the picture for the kind and then moves progress on until it passes limit and done is set.
 */
#include "flow/transition.h"

#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"

namespace {

constexpr int32_t Bands = 6;

int32_t Clamp255(int32_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

void DrawWipe(const Transition& t, bool closing) {
    const int32_t p = t.progress, w = t.width, h = t.height;
    for (int32_t k = 0; k < Bands; ++k) {
        // Integer division splits the height evenly: with 240 rows each band is 40, so band 2
        // spans rows 80 to 120.
        const int32_t y1 = k * h / Bands, y2 = (k + 1) * h / Bands;
        // Even bands grow from (or shrink back to) the left edge, odd bands the right edge.
        if (k % 2 == 0) {
            plat::DrawBox(0, y1, closing ? p : w - p, y2, t.colour, plat::BoxFilled);
        } else {
            plat::DrawBox(closing ? w - p : p, y1, w, y2, t.colour, plat::BoxFilled);
        }
    }
}

void DrawFade(const Transition& t, int32_t strength) {
    // Progress runs up to 328, past full strength, so it is clamped. A fade-out stays fully
    // covered from 255 on, and a fade-in's 255 minus progress goes below zero and clamps to clear.
    plat::SetBlendMode(plat::BlendAlpha, Clamp255(strength));
    plat::DrawBox(0, 0, t.width, t.height, t.colour, plat::BoxFilled);
    plat::SetBlendMode(plat::BlendNone, 255);
}

void DrawTransition(const Transition& t) {
    switch (t.kind) {
        case CloseWipe:
            DrawWipe(t, true);
            break;
        case OpenWipe:
            DrawWipe(t, false);
            break;
        case FadeOut:
            DrawFade(t, t.progress);
            break;
        case FadeIn:
            DrawFade(t, 255 - t.progress);
            break;
        default:
            break;
    }
}

}  // namespace

Task* TransitionCreate(TransitionKind kind) {
    Task* task = TaskCreate(TransitionStart, TaskPriority::Transition);
    // This is assigned before the null check, so a failed create leaves game.transition nullptr.
    Game().transition = task;
    if (task == nullptr) return nullptr;
    Transition* t = TaskRecord<Transition>(task);
    t->kind = kind;
    t->progress = 0;
    t->limit = 320;
    t->step = 8;
    return task;
}

Transition* CurrentTransition() {
    return Game().transition ? TaskRecord<Transition>(Game().transition) : nullptr;
}

void TransitionKillIfDone() {
    if (const Transition* t = CurrentTransition(); t && t->done == 1) TransitionKill();
}

void TransitionKill() {
    TaskKill(Game().transition);
    Game().transition = nullptr;
}

void TransitionStart(Task* task) {
    Transition* t = TaskRecord<Transition>(task);
    t->colour = plat::MakeColour(0, 0, 0);
    t->width = 320;
    t->height = 240;
    task->proc = TransitionRun;
}

void TransitionRun(Task* task) {
    Transition* t = TaskRecord<Transition>(task);
    // The progress is the rules' (the scenes wait for it); only the picture is left out of a game
    // that draws nothing.
    if (!plat::RulesOnly()) DrawTransition(*t);
    // A pause freezes the picture where it is.
    if (Game().paused == Paused) return;
    if (t->progress > t->limit) {
        t->done = 1;
    } else {
        t->progress += t->step;
    }
}
