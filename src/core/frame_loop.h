// Start-up, the frame loop and teardown. One pass of the main loop is one frame: pump messages,
// leave on a closed window, Escape or a quit request, run the task ring once, and reset to the
// title while F2 is held. The root task opens every frame and the frame-close task, last in the
// ring, shows it and holds the pace of at most one frame per 16 ms.
#pragma once

#include <cstdint>

#include "core/task.h"

// The loop's own variables. Each field says who writes it; everyone else only reads. The game
// above the loop never writes here: it answers Hooks().runEnd instead.
struct FrameLoop {
    int32_t surface;         // StartUp: the 320x240 drawable image; -1 when making it failed
    int32_t windowWidth;     // StartUp: 640, 320 or 1280
    int32_t windowHeight;    // StartUp: 480, 240 or 960
    uint32_t framesCounted;  // FrameOpen: frames opened since the current sample window began
    uint32_t fpsValue;       // FrameOpen: frames counted in the last finished sample window
    int32_t fpsSampleStart;  // FrameOpen: clock at which the current sample window began
    int32_t frameStart;      // FrameOpen: clock stamped at its end
    // RootStart makes the task, ProgramEnd forgets it. The game changes the procedure inside it
    // (the scenes and F2's reset), never the pointer.
    Task* sceneTask;
    // Non-zero ends the loop. ProgramPass sets it from the game's runEnd answer; a program that
    // drives the loop (the bot) may set it from its RunControl callbacks.
    int32_t quitRequested;
    int64_t passesRun;  // ProgramPass: passes of the main loop so far
    // ProgramPass and ProgramEnd: 1 once the game answered runEnd with a refused stage.
    int32_t exitCode;
};

// The running session's loop (core/core_session.h).
extern thread_local constinit FrameLoop* currentLoop;
inline FrameLoop& Loop() {
    return *currentLoop;
}

constexpr int SurfaceWidth = 320;
constexpr int SurfaceHeight = 240;
constexpr int32_t FrameMilliseconds = 16;
constexpr const char* WindowCaption = "Zq.\xE4\xBD\x93\xE9\xA8\x93\xE7\x89\x88";  // "Zq.体験版"

// What holding F2 does after a pass: the player's return to the title, or, for a caller that
// must stay in play (the frame benchmark), the end of the run.
enum class F2Action { ResetToTitle, EndRun };

// How a run ends besides the player's own way out.
struct RunControl {
    int64_t maxPasses = -1;              // end after this many passes (-1: no limit)
    void (*beforeTeardown)() = nullptr;  // the game as it stood after the last pass
    void (*beforePass)() = nullptr;      // before each pass takes its input (a bot decides here)
    void (*afterPass)() = nullptr;       // after each pass and any reset it asked for
    // Drawn over the game's finished picture, before it is shown (a raced run's ghost). It must
    // leave the draw state as it found it.
    void (*drawOverlay)() = nullptr;
    // After teardown, with RunProgram's result. Where the browser drives the loop RunProgram
    // does not come back, so whatever follows the run belongs here.
    void (*afterRun)(int result) = nullptr;
    F2Action onF2 = F2Action::ResetToTitle;
};

// 0 on success, -1 when the platform or the surface cannot be made.
int StartUp();
// The program: start-up, the loop, teardown. -1 when start-up failed, else Loop().exitCode.
// The platform runs the passes (plat::RunMainLoop); control must outlive the run.
int RunProgram(const RunControl& control);

// RunProgram's three stages, for a caller that runs the passes itself.
// Start-up and the task ring's first task; false when start-up failed.
bool ProgramStart(const RunControl& control);
// One pass of the main loop; false (without running the ring) when the loop is to end: the pass
// limit, a closed window, Escape, a quit request or an exit code; false after the pass when F2
// is held and the run control ends the run on it.
bool ProgramPass();
// The run outputs (beforeTeardown), teardown and the end of the platform; Loop().exitCode.
int ProgramEnd();

void RootStart(Task* task);
void FrameOpen(Task* task);
void FrameClose(Task* task);
void Teardown();

// The scene task's procedure until the game installs its own.
void SceneIdle(Task* task);

// Window size from the screenSize setting.
void WindowSizeFor(int32_t screenSize, int32_t* width, int32_t* height);
