// Screen transitions: every change of screen is covered by a short black animation — a stripe
// wipe that closes or opens the screen, or a fade. A transition is a task of its own above the
// scene, the actors and the HUD; whoever wants a screen change creates it, keeps drawing its own
// screen underneath, polls `done` every frame and kills the transition when it is done. At most
// one exists at a time, held in game.transition.
#pragma once

#include <cstdint>

#include "core/task.h"

enum TransitionKind : int32_t { CloseWipe = 0, OpenWipe = 1, FadeOut = 2, FadeIn = 3 };

struct Transition {
    int32_t kind;      // TransitionKind
    int32_t progress;  // grows by step once per unpaused frame after drawing
    int32_t limit;     // done once progress exceeds it
    int32_t step;
    uint32_t colour;
    int32_t width;
    int32_t height;
    int32_t done;
};

// Creates the task (which runs first on the creator's frame, to set up) and stores it in
// game.transition. nullptr when the task pool is full.
Task* TransitionCreate(TransitionKind kind);
// Kills game.transition if it is done.
void TransitionKillIfDone();
// Kills game.transition, done or not.
void TransitionKill();
// game.transition's record, or nullptr.
Transition* CurrentTransition();

void TransitionStart(Task* task);
void TransitionRun(Task* task);
