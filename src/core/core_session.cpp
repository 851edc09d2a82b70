/*
 * Keeps the process's own session and per-thread pointers to the current session and its parts,
 * which UseCoreSession repoints together so they always name one session.
 */
#include "core/core_session.h"

namespace {

CoreSession processCore;

}  // namespace

// Every thread starts on the process's session until it chooses another.
thread_local constinit CoreSession* currentCore = &processCore;
thread_local constinit TaskPoolSlots* currentTaskPool = &processCore.tasks;
thread_local constinit FrameLoop* currentLoop = &processCore.loop;
thread_local constinit InputState* currentInput = &processCore.input;
thread_local constinit GameHooks* currentHooks = &processCore.hooks;

void UseCoreSession(CoreSession* core) {
    CoreSession& use = core != nullptr ? *core : processCore;
    currentCore = &use;
    currentTaskPool = &use.tasks;
    currentLoop = &use.loop;
    currentInput = &use.input;
    currentHooks = &use.hooks;
}
