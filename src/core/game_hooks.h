// How the frame loop reaches the game above it. The loop knows nothing of scenes, stages or
// text; the game fills this table once before the loop starts.
#pragma once

#include "core/task.h"

// What the game answers when the loop asks whether it wants the run to end.
enum class RunEnd {
    None,
    Quit,          // the title's "game end": the run ends normally
    StageRefused,  // a stage could not be played safely: the run ends with exit code 1
};

struct GameHooks {
    // Start-up, after the surface exists: load what the game draws with from the first frame.
    void (*loadStartUpAssets)() = nullptr;
    // The scene task's first procedure.
    TaskProc sceneBoot = nullptr;
    // F2: reset the game, then the scene task continues with titleEnter.
    void (*gameReset)() = nullptr;
    TaskProc titleEnter = nullptr;
    // Asked before every pass and once more at the end of the run. The scenes cannot return
    // anything to the loop that runs them, so the game keeps its wish and answers it here.
    RunEnd (*runEnd)() = nullptr;
    // After the loop: remove the running stage's tasks and release what the game loaded.
    void (*teardown)() = nullptr;
    // The frames-per-second display.
    void (*drawText)(int x, int y, const char* text, int centre, int highlight) = nullptr;
    void (*drawNumber)(int x, int y, int width, int value, int fill) = nullptr;
};

// The running session's hooks (core/core_session.h), filled by the game (InstallGameHooks in
// flow) before the loop starts; read by the loop.
extern thread_local constinit GameHooks* currentHooks;
inline GameHooks& Hooks() {
    return *currentHooks;
}
