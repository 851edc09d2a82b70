// Program entry: read the options, set up the platform's back end, input and seed, and run.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/frame_loop.h"
#include "core/options.h"
#include "core/state_dump.h"
#include "core/task_names.h"
#include "flow/game_hooks_install.h"
#include "flow/game_state.h"
#include "flow/game_state_hash.h"
#include "flow/scene.h"
#include "platform/platform.h"
#include "platform/replay.h"

namespace {

RunOptions options;
std::FILE* hashTrace = nullptr;
std::chrono::steady_clock::time_point runStarted;
// Outlives main: in a web page the browser runs the passes after main has returned to it.
RunControl control;

// The scene and stage after the digest make a trace readable where two runs part.
void WriteHashLine() {
    const char* scene = frameLoop.sceneTask ? TaskProcName(frameLoop.sceneTask->proc) : "none";
    std::fprintf(hashTrace, "%" PRId64 " %016" PRIx64 " %s %d\n", frameLoop.passesRun,
                 GameStateHash(), scene, game.stage);
}

// The game as it stood at the end of the last pass, before teardown removes the stage.
void WriteRunOutputs() {
    if (!options.dumpStatePath.empty() && !StateDumpWrite(options.dumpStatePath)) {
        std::fprintf(stderr, "zq: cannot write the state dump to %s\n",
                     options.dumpStatePath.c_str());
    }
    if (!options.screenshotPath.empty() &&
        !plat::SaveImagePng(frameLoop.surface, options.screenshotPath)) {
        std::fprintf(stderr, "zq: cannot write the screenshot to %s\n",
                     options.screenshotPath.c_str());
    }
    if (!options.recordPath.empty() &&
        !plat::WriteTextOutput(options.recordPath, plat::FormatReplay(plat::RecordedReplay()))) {
        std::fprintf(stderr, "zq: cannot write the replay to %s\n", options.recordPath.c_str());
    }
}

// After teardown. In a web page the browser drives the loop and main has long returned to it, so
// the end of a run is reported here rather than after RunProgram.
void FinishRun(int result) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - runStarted).count();
    if (hashTrace != nullptr && std::fclose(hashTrace) != 0) {
        std::fprintf(stderr, "zq: cannot write the hash trace to %s\n",
                     options.hashTracePath.c_str());
    }
    hashTrace = nullptr;
    if (options.timedemo && result != -1) {
        // Start-up and teardown are in the time too: they are part of playing the demo.
        const double frames = static_cast<double>(frameLoop.passesRun);
        std::printf("timedemo: %" PRId64 " frames in %.3f s: %.0f frames per second\n",
                    frameLoop.passesRun, seconds, seconds > 0 ? frames / seconds : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    switch (ParseOptions(argc, argv, &options, &error)) {
        case OptionsResult::Help:
            std::fputs(OptionsUsage(), stdout);
            return 0;
        case OptionsResult::Error:
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        case OptionsResult::Run:
            break;
    }

    uint32_t seed = options.haveSeed ? options.seed
                                     : static_cast<uint32_t>(plat::MillisecondClock());
    plat::Replay replay;
    if (!options.playPath.empty()) {
        std::string text;
        if (!plat::ReadWholePlainFile(options.playPath, &text)) {
            std::fprintf(stderr, "zq: cannot read the replay %s\n", options.playPath.c_str());
            return 2;
        }
        if (!plat::ParseReplay(text, &replay, &error)) {
            std::fprintf(stderr, "zq: %s: %s\n", options.playPath.c_str(), error.c_str());
            return 2;
        }
        seed = replay.seed;
        plat::PlayReplay(replay);
    }
    // A timedemo is the replay and nothing after it.
    int64_t replayPasses = 0;
    for (const plat::ReplayStep& step : replay.steps) replayPasses += step.count;
    // Only the state dump reads the log of sounds played.
    plat::SetSoundLogging(!options.dumpStatePath.empty());
    plat::SeedRandom(seed);
    if (!options.recordPath.empty()) plat::StartRecording(seed);
    plat::SelectBackend(options.headless ? plat::Backend::Headless : plat::Backend::Sdl);

    InstallGameHooks();
    SetStartStage(options.stage);
    control.maxPasses = options.frames;
    if (options.timedemo && (control.maxPasses < 0 || control.maxPasses > replayPasses)) {
        control.maxPasses = replayPasses;
    }
    control.beforeTeardown = WriteRunOutputs;
    if (!options.hashTracePath.empty()) {
        hashTrace = std::fopen(options.hashTracePath.c_str(), "w");
        if (hashTrace == nullptr) {
            std::fprintf(stderr, "zq: cannot write the hash trace to %s\n",
                         options.hashTracePath.c_str());
            return 2;
        }
        control.afterPass = WriteHashLine;
    }
    control.afterRun = FinishRun;
    runStarted = std::chrono::steady_clock::now();
    const int result = RunProgram(control);
    return result == -1 ? 1 : result;
}
