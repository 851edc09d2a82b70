#include "core/frame_loop.h"

#include "core/game_hooks.h"
#include "core/task_names.h"
#include "host/game_files.h"
#include "host/save_data.h"
#include "host/settings_choice.h"
#include "platform/input_map.h"
#include "platform/platform.h"

FrameLoop frameLoop;
GameHooks gameHooks;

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

    if (saveData.fullScreen == FullScreenOff) {
        plat::SetFullScreenResolutionMode(0);
        plat::SetWindowMode(1);
    } else {
        plat::SetFullScreenResolutionMode(saveData.fullScreen == FullScreenAtWindowMode ? 1 : 0);
        plat::SetWindowMode(0);
    }
    WindowSizeFor(saveData.screenSize, &frameLoop.windowWidth, &frameLoop.windowHeight);

    plat::SetWindowCaption(WindowCaption);
    plat::SetScreenMode(frameLoop.windowWidth, frameLoop.windowHeight, 32, 60);
    plat::SetWindowIcon(104);
    if (plat::InitPlatform() == -1) return -1;

    plat::EnableArchives(1);
    plat::SetArchiveExtension("dat");
    plat::SetArchiveKey(ArchiveKeyString);
    plat::SetTransparentColour(0, 128, 128);

    plat::SetDrawableImageCreation(1);
    frameLoop.surface = plat::MakeOffscreenSurface(SurfaceWidth, SurfaceHeight, 0);
    if (frameLoop.surface == -1) return -1;
    plat::SetDrawableImageCreation(0);

    if (gameHooks.loadStartUpAssets) gameHooks.loadStartUpAssets();
    return 0;
}

void SceneIdle(Task*) {}

void RootStart(Task* task) {
    task->proc = FrameOpen;
    TaskCreate(FrameClose, TaskPriority::FrameClose);
    frameLoop.sceneTask =
        TaskCreate(gameHooks.sceneBoot ? gameHooks.sceneBoot : SceneIdle, TaskPriority::Scene);
    FrameOpen(task);
}

void FrameOpen(Task*) {
    plat::SetDrawTarget(frameLoop.surface);
    ++frameLoop.framesCounted;
    if (plat::ClockElapsed(plat::MillisecondClock(), frameLoop.fpsSampleStart) > 1000) {
        frameLoop.fpsValue = frameLoop.framesCounted;
        frameLoop.framesCounted = 0;
        frameLoop.fpsSampleStart = plat::MillisecondClock();
    }
    plat::ClearDrawTarget();
    frameLoop.frameStart = plat::MillisecondClock();
}

void FrameClose(Task*) {
    // The draw target is still the surface, so the figure lands above everything else.
    if (saveData.showFps == ShowFps && gameHooks.drawText && gameHooks.drawNumber) {
        gameHooks.drawText(0, 0, "FPS", 0, 0);
        gameHooks.drawNumber(24, 0, 3, static_cast<int>(frameLoop.fpsValue), 1);
    }
    plat::SetDrawTarget(plat::BackBuffer);
    plat::SetDrawBrightness(255, 255, 255);
    plat::DrawImageStretched(0, 0, frameLoop.windowWidth, frameLoop.windowHeight, frameLoop.surface,
                             plat::DrawOpaque);
    plat::SetDrawBrightness(255, 255, 255);
    plat::PresentFrame();
    plat::WaitUntilElapsed(frameLoop.frameStart, FrameMilliseconds);
}

void Teardown() {
    if (gameHooks.teardown) gameHooks.teardown();
}

namespace {

// The run in progress: the platform calls the passes back and cannot carry it for them.
const RunControl* activeControl = nullptr;
int runResult = 0;

// The game's wish to end the run becomes the loop's own stop flag and exit code.
void TakeGameRunEnd() {
    const RunEnd asked = gameHooks.runEnd ? gameHooks.runEnd() : RunEnd::None;
    if (asked == RunEnd::Quit) frameLoop.quitRequested = 1;
    if (asked == RunEnd::StageRefused) frameLoop.exitCode = 1;
}

void FinishRun() {
    const RunControl& control = *activeControl;
    runResult = ProgramEnd();
    if (control.afterRun) control.afterRun(runResult);
    activeControl = nullptr;
}

}  // namespace

bool ProgramStart(const RunControl& control) {
    activeControl = &control;
    TaskProcNameRegister(SceneIdle, "SceneIdle");
    if (StartUp() == -1) return false;
    TaskPoolInit(RootStart);
    plat::SetDrawTarget(plat::BackBuffer);
    return true;
}

bool ProgramPass() {
    const RunControl& control = *activeControl;
    if (control.maxPasses >= 0 && frameLoop.passesRun >= control.maxPasses) return false;
    if (control.beforePass) control.beforePass();
    if (plat::PumpMessages() < 0) return false;
    StoreFullScreenSwitch();
    TakeGameRunEnd();
    if (plat::KeyDown(plat::KeyEscape) || frameLoop.quitRequested || frameLoop.exitCode) {
        return false;
    }
    TaskRingRun();
    ++frameLoop.passesRun;
    // F2 is a level: while it is held the game is reset after every pass.
    const bool f2Held = plat::KeyDown(plat::KeyF2) != 0;
    if (f2Held && control.onF2 == F2Action::ResetToTitle && gameHooks.gameReset &&
        frameLoop.sceneTask) {
        gameHooks.gameReset();
        if (gameHooks.titleEnter) frameLoop.sceneTask->proc = gameHooks.titleEnter;
    }
    if (control.afterPass) control.afterPass();
    return !(f2Held && control.onF2 == F2Action::EndRun);
}

int ProgramEnd() {
    const RunControl& control = *activeControl;
    // A stage refused in the last pass a pass limit allowed still sets the exit code.
    TakeGameRunEnd();
    if (control.beforeTeardown) control.beforeTeardown();
    Teardown();
    frameLoop.sceneTask = nullptr;
    plat::EndPlatform();
    return frameLoop.exitCode;
}

int RunProgram(const RunControl& control) {
    if (!ProgramStart(control)) {
        if (control.afterRun) control.afterRun(-1);
        activeControl = nullptr;
        return -1;
    }
    // The back end decides who drives the passes: a plain loop here, or the browser one pass per
    // display frame, in which case this call does not come back and the run ends in afterRun.
    runResult = 0;
    plat::RunMainLoop(ProgramPass, FinishRun);
    return runResult;
}
