// What one game session changes in the core: its task pool, its loop, its input and hooks, the run
// in progress and the sound table of its dump. A session (flow/session.h) holds one and makes it
// current on its thread; the accessors (TaskPool, Loop, Input, Hooks) read the current one through
// a per-thread pointer, so the procedures keep their plain signatures. A program that makes no
// session runs in the process's own.
#pragma once

#include <vector>

#include "core/frame_loop.h"
#include "core/game_hooks.h"
#include "core/input.h"
#include "core/task.h"

struct CoreSession {
    TaskPoolSlots tasks{};
    FrameLoop loop{};
    InputState input{};
    GameHooks hooks{};
    // The run in progress (frame_loop.cpp): the platform calls the passes back and cannot carry
    // it for them.
    const RunControl* control = nullptr;
    int runResult = 0;
    std::vector<int> soundTable;  // state_dump.cpp: the loaded sounds, by the game's sound ids
};

extern thread_local constinit CoreSession* currentCore;

// Makes `core` the one this thread's procedures use; nullptr: the process's own.
void UseCoreSession(CoreSession* core);
