#include "core/frame_loop.h"

#include <mutex>

#include "core/core_session.h"
#include "core/game_hooks.h"
#include "core/task_names.h"
#include "host/game_files.h"
#include "host/save_data.h"
#include "host/settings_choice.h"
#include "platform/input_map.h"
#include "platform/platform.h"
#include "platform/rules_only.h"

void WindowSizeFor(int32_t screenSize, int32_t* width, int32_t* height) {
    const int32_t scale = screenSize == ScreenSize640 ? 2 : screenSize == ScreenSize320 ? 1 : 4;
    *width = SurfaceWidth * scale;
    *height = SurfaceHeight * scale;
}

int StartUp() {
    plat::SetLogOutput(0);
    plat::SelectDisplay(CurrentSettingsChoice().display);
    SaveDataRead();
    ApplySettingsChoice();

    if (SaveInUse().fullScreen == FullScreenOff) {
        plat::SetFullScreenResolutionMode(0);
        plat::SetWindowMode(1);
    } else {
        plat::SetFullScreenResolutionMode(SaveInUse().fullScreen == FullScreenAtWindowMode ? 1 : 0);
        plat::SetWindowMode(0);
    }
    WindowSizeFor(SaveInUse().screenSize, &Loop().windowWidth, &Loop().windowHeight);

    plat::SetWindowCaption(WindowCaption);
    plat::SetScreenMode(Loop().windowWidth, Loop().windowHeight, 32, 60);
    plat::SetWindowIcon(104);
    if (plat::InitPlatform() == -1) return -1;

    plat::EnableArchives(1);
    plat::SetArchiveExtension("dat");
    plat::SetArchiveKey(ArchiveKeyString);
    plat::SetTransparentColour(0, 128, 128);

    plat::SetDrawableImageCreation(1);
    Loop().surface = plat::MakeOffscreenSurface(SurfaceWidth, SurfaceHeight, 0);
    if (Loop().surface == -1) return -1;
    plat::SetDrawableImageCreation(0);

    if (Hooks().loadStartUpAssets) Hooks().loadStartUpAssets();
    return 0;
}

void SceneIdle(Task*) {}

void RootStart(Task* task) {
    task->proc = FrameOpen;
    TaskCreate(FrameClose, TaskPriority::FrameClose);
    Loop().sceneTask =
        TaskCreate(Hooks().sceneBoot ? Hooks().sceneBoot : SceneIdle, TaskPriority::Scene);
    FrameOpen(task);
}

void FrameOpen(Task*) {
    // The frame's counts and clock readings go on in a game that draws nothing: they are part of
    // its state (the dump shows them) and of its pace.
    const bool drawing = !plat::RulesOnly();
    if (drawing) plat::SetDrawTarget(Loop().surface);
    ++Loop().framesCounted;
    if (plat::ClockElapsed(plat::MillisecondClock(), Loop().fpsSampleStart) > 1000) {
        Loop().fpsValue = Loop().framesCounted;
        Loop().framesCounted = 0;
        Loop().fpsSampleStart = plat::MillisecondClock();
    }
    if (drawing) plat::ClearDrawTarget();
    Loop().frameStart = plat::MillisecondClock();
}

void FrameClose(Task*) {
    if (!plat::RulesOnly()) {
        // The draw target is still the surface, so these land above everything else.
        if (currentCore->control && currentCore->control->drawOverlay) {
            currentCore->control->drawOverlay();
        }
        if (SaveInUse().showFps == ShowFps && Hooks().drawText && Hooks().drawNumber) {
            Hooks().drawText(0, 0, "FPS", 0, 0);
            Hooks().drawNumber(24, 0, 3, static_cast<int>(Loop().fpsValue), 1);
        }
        plat::SetDrawTarget(plat::BackBuffer);
        plat::SetDrawBrightness(255, 255, 255);
        plat::DrawImageStretched(0, 0, Loop().windowWidth, Loop().windowHeight, Loop().surface,
                                 plat::DrawOpaque);
        plat::SetDrawBrightness(255, 255, 255);
    }
    plat::PresentFrame();
    plat::WaitUntilElapsed(Loop().frameStart, FrameMilliseconds);
}

void Teardown() {
    if (Hooks().teardown) Hooks().teardown();
}

namespace {

// The game's wish to end the run becomes the loop's own stop flag and exit code.
void TakeGameRunEnd() {
    const RunEnd asked = Hooks().runEnd ? Hooks().runEnd() : RunEnd::None;
    if (asked == RunEnd::Quit) Loop().quitRequested = 1;
    if (asked == RunEnd::StageRefused) Loop().exitCode = 1;
}

void FinishRun() {
    const RunControl& control = *currentCore->control;
    currentCore->runResult = ProgramEnd();
    if (control.afterRun) control.afterRun(currentCore->runResult);
    currentCore->control = nullptr;
}

}  // namespace

bool ProgramStart(const RunControl& control) {
    currentCore->control = &control;
    // The names are the process's, read by every session: written once, before any is read.
    static std::once_flag named;
    std::call_once(named, [] { TaskProcNameRegister(SceneIdle, "SceneIdle"); });
    if (StartUp() == -1) return false;
    TaskPoolInit(RootStart);
    plat::SetDrawTarget(plat::BackBuffer);
    return true;
}

bool ProgramPass() {
    const RunControl& control = *currentCore->control;
    if (control.maxPasses >= 0 && Loop().passesRun >= control.maxPasses) return false;
    if (control.beforePass) control.beforePass();
    if (plat::PumpMessages() < 0) return false;
    StoreFullScreenSwitch();
    TakeGameRunEnd();
    if (plat::KeyDown(plat::KeyEscape) || Loop().quitRequested || Loop().exitCode) {
        return false;
    }
    // A game that draws nothing passes over the actors' draw tasks, the most of its calls.
    TaskRingRun(plat::RulesOnly() ? RingWalk::RulesAlone : RingWalk::Everything);
    ++Loop().passesRun;
    // F2 is a level: while it is held the game is reset after every pass.
    const bool f2Held = plat::KeyDown(plat::KeyF2) != 0;
    if (f2Held && control.onF2 == F2Action::ResetToTitle && Hooks().gameReset && Loop().sceneTask) {
        Hooks().gameReset();
        if (Hooks().titleEnter) Loop().sceneTask->proc = Hooks().titleEnter;
    }
    if (control.afterPass) control.afterPass();
    return !(f2Held && control.onF2 == F2Action::EndRun);
}

int ProgramEnd() {
    const RunControl& control = *currentCore->control;
    // A stage refused in the last pass a pass limit allowed still sets the exit code.
    TakeGameRunEnd();
    if (control.beforeTeardown) control.beforeTeardown();
    Teardown();
    Loop().sceneTask = nullptr;
    plat::EndPlatform();
    // The run is over: a second end (EndSession after ProgramEnd) does nothing.
    currentCore->control = nullptr;
    return Loop().exitCode;
}

int RunProgram(const RunControl& control) {
    if (!ProgramStart(control)) {
        if (control.afterRun) control.afterRun(-1);
        currentCore->control = nullptr;
        return -1;
    }
    // The back end decides who drives the passes: a plain loop here, or the browser one pass per
    // display frame, in which case this call does not come back and the run ends in afterRun.
    currentCore->runResult = 0;
    plat::RunMainLoop(ProgramPass, FinishRun);
    return currentCore->runResult;
}
