// How the frame loop reaches the game above it. The loop knows nothing of scenes, stages or
// text; the game fills this table once before the loop starts.
#pragma once

#include "core/task.h"

struct GameHooks {
    // Start-up, after the surface exists: load what the game draws with from the first frame.
    void (*loadStartUpAssets)() = nullptr;
    // The scene task's first procedure.
    TaskProc sceneBoot = nullptr;
    // F2: reset the game, then the scene task continues with titleEnter.
    void (*gameReset)() = nullptr;
    TaskProc titleEnter = nullptr;
    // After the loop: remove the running stage's tasks and release what the game loaded.
    void (*teardown)() = nullptr;
    // The frames-per-second display.
    void (*drawText)(int x, int y, const char* text, int centre, int highlight) = nullptr;
    void (*drawNumber)(int x, int y, int width, int value, int fill) = nullptr;
};

extern GameHooks gameHooks;
