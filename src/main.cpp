// Program entry: read the options, set up the platform's back end, input and seed, and run.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "base/replay.h"
#include "base/rules_version.h"
#include "base/size_limits.h"
#include "base/text_escape.h"
#include "core/frame_loop.h"
#include "core/state_dump.h"
#include "core/task_names.h"
#include "flow/game_state_hash.h"
#include "flow/race.h"
#include "flow/race_overlay.h"
#include "flow/scene.h"
#include "flow/session.h"
#include "flow/watch_window.h"
#include "flow/watched_run.h"
#include "host/game_files.h"
#include "host/options.h"
#include "host/run_sending.h"
#include "host/save_data.h"
#include "host/send_settings.h"
#include "platform/input_map.h"
#include "platform/kept_run_files.h"
#include "platform/line_file.h"
#include "platform/pass_view.h"
#include "platform/platform.h"
#include "platform/stopwatch.h"
#include "programs/target.h"
#include "state/game_state.h"
#include "verify/kept_runs.h"
#include "verify/replay_files.h"
#include "verify/run_verdict.h"
#include "verify/verdict_json.h"

namespace {

// How the program ends, besides the game's own 0 and the 1 of a start-up or stage failure.
constexpr int ExitBadInput = 2;      // a bad option or replay: nothing was run
constexpr int ExitOutputFailed = 3;  // the run finished but an output file could not be written
constexpr int ExitRunRejected = 4;   // --verify: the verdict was given, and it is a rejection

RunOptions options;
// The game this program plays. Outlives main, as the control does.
std::unique_ptr<Session> session;
plat::LineFile hashTrace;
plat::Stopwatch runTime;
// Outlives main: in a web page the browser runs the passes after main has returned to it.
RunControl control;
bool outputFailed = false;
bool keepingRuns = false;  // live games in a window, each kept in runs/
// --race: the ghost beside the game, and where its look is stored ("" : nowhere).
std::unique_ptr<Race> race;
std::string raceSettingsPath;

// A path the player gave, as a message may show it.
std::string Shown(const std::string& path) {
    return plat::QuotedForMessage(path, plat::QuotedPathBytesShown);
}

void OutputFailed(const char* what, const std::string& path, const std::string& why = "") {
    std::fprintf(stderr, "zq: cannot write the %s to %s%s%s\n", what, Shown(path).c_str(),
                 why.empty() ? "" : ": it ", why.c_str());
    outputFailed = true;
}

// The scene and stage after the digest make a trace readable where two runs part.
void WriteHashLine() {
    const char* scene = Loop().sceneTask ? TaskProcName(Loop().sceneTask->proc) : "none";
    hashTrace.Print("%" PRId64 " %016" PRIx64 " %s %d\n", Loop().passesRun, GameStateHash(), scene,
                    Game().stage);
}

void AfterPass() {
    if (hashTrace.IsOpen()) WriteHashLine();
    if (keepingRuns) verify::KeepLiveRunAfterPass(SaveDataFileInUse());
    if (race) {
        for (const int key : plat::TakeKeysPressed()) {
            if (key == plat::ScancodeG) ToggleGhost(race.get());
        }
        RaceAfterPass(race.get());
    }
}

void BeforePass() {
    RaceBeforePass(race.get());
}

void DrawOverlay() {
    DrawRaceOverlay(*race);
}

// The ghost's look as the player left it, for the next race; a failure is said, not fatal.
void StoreGhostLook() {
    if (raceSettingsPath.empty()) return;
    base::Result<SendSettings> stored = ReadSendSettings(raceSettingsPath);
    if (!stored || stored->ghost == race->look) return;
    stored->ghost = race->look;
    if (const base::Result<void> written = WriteSendSettings(raceSettingsPath, *stored); !written) {
        std::fprintf(stderr, "zq: cannot store how the ghost looks in %s: %s\n",
                     Shown(raceSettingsPath).c_str(), written.error().c_str());
    }
}

// The game as it stood at the end of the last pass, before teardown removes the stage.
void WriteRunOutputs() {
    if (keepingRuns) verify::KeepLiveRunAtEnd(SaveDataFileInUse());
    if (!options.dumpStatePath.empty()) {
        const base::Result<void> written = StateDumpWrite(options.dumpStatePath);
        if (!written) OutputFailed("state dump", options.dumpStatePath, written.error());
    }
    if (!options.screenshotPath.empty()) {
        const base::Result<void> written =
            plat::SaveImagePng(Loop().surface, options.screenshotPath);
        if (!written) OutputFailed("screenshot", options.screenshotPath, written.error());
    }
    if (!options.recordPath.empty()) {
        const base::Result<void> written =
            plat::WriteTextOutput(options.recordPath, plat::FormatReplay(plat::RecordedReplay()));
        if (!written) OutputFailed("replay", options.recordPath, written.error());
    }
}

// After teardown. In a web page the browser drives the loop and main has long returned to it, so
// the end of a run is reported here rather than after RunProgram.
void FinishRun(int result) {
    const double seconds = runTime.Seconds();
    if (race) {
        StoreGhostLook();
        EndRace(race.get());
    }
    if (!hashTrace.Close()) {
        OutputFailed("hash trace", options.hashTracePath, "could not be written to its end");
    }
    if (options.timedemo && result != -1) {
        // Start-up and teardown are in the time too: they are part of playing the demo.
        const double frames = static_cast<double>(Loop().passesRun);
        std::printf("timedemo: %" PRId64 " frames in %.3f s: %.0f frames per second\n",
                    Loop().passesRun, seconds, seconds > 0 ? frames / seconds : 0.0);
    }
}

// The one line that says why a replay (--play, --submit, --verify) cannot be read.
void ReplayNotRead(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "zq: the replay %s %s\n", Shown(path).c_str(), why.c_str());
}

// A replay's text for --play or --submit; says on one line why when it cannot be read.
base::Result<std::string> ReadReplayText(const std::string& path) {
    base::Result<std::string> text = plat::ReadWholePlainFile(path, plat::MaxReplayFileBytes);
    if (!text) ReplayNotRead(path, text.error());
    return text;
}

// --verify: each run judged as the score board judges it, in a game session of its own, on
// --jobs threads; one line each in the order given, as a lone --verify of that file prints it (a
// verdict on standard output, or why the file cannot be read on standard error). The exit code of
// one file is its own; of many, the worst: a file not read (the caller's list is wrong), else a
// rejection, else 0.
int VerifyReplayFiles() {
    bool someUnread = false;
    bool someRejected = false;
    bool writeFailed = false;
    verify::JudgeReplayFiles(
        options.verifyPaths, options.dataFolder, options.verifyJobs,
        [&](size_t index, const verify::JudgedFile& judged) {
            if (!judged.read) {
                someUnread = true;
                // Flushed first, so that the two streams on one terminal keep the files' order.
                if (std::fflush(stdout) != 0) writeFailed = true;
                ReplayNotRead(options.verifyPaths[index], judged.readError);
                return;
            }
            someRejected |= judged.verdict.status == verify::RunVerdict::Status::Rejected;
            std::printf("%s\n", verify::VerdictJsonLine(judged.verdict).c_str());
        });
    if (std::fflush(stdout) != 0 || writeFailed) return ExitOutputFailed;
    return someUnread ? ExitBadInput : someRejected ? ExitRunRejected : 0;
}

// The stored settings for sending, with what the command line gave in their place.
base::Result<SendSettings> SendSettingsInUse(const std::string& path) {
    base::Result<SendSettings> stored = path.empty() ? SendSettings{} : ReadSendSettings(path);
    if (!stored) {
        std::fprintf(stderr, "zq: %s %s\n", Shown(path).c_str(), stored.error().c_str());
        return stored;
    }
    if (!options.serverUrl.empty()) stored->server = options.serverUrl;
    if (!options.playerName.empty()) stored->name = options.playerName;
    return stored;
}

bool HaveServer(const SendSettings& settings) {
    if (!settings.server.empty()) return true;
    std::fprintf(stderr,
                 "zq: no score server: give --server URL (on its own it is stored as the "
                 "default)\n");
    return false;
}

// The game's files for a task that plays nothing but keeps its files beside the data: a folder
// named with --data must serve all the same, or the task would quietly use another place.
base::Result<GameFiles> FilesForTask() {
    const GameFiles files = LocateGameFiles(options.dataFolder);
    if (files.folderGiven && !files.assetsFound) {
        std::fprintf(stderr, "%s\n", MissingAssetsMessage(files).c_str());
        return base::Fail("no data");
    }
    return files;
}

// settings.txt beside data.dat; "" when the game has no place to save (it then writes nothing).
std::string SendSettingsFile(const GameFiles& files) {
    return files.saveDataFile.empty() ? std::string() : SendSettingsPath(files.saveDataFile);
}

// --name / --server on their own: stored beside data.dat for later runs.
int StoreSendSettings() {
    const base::Result<GameFiles> files = FilesForTask();
    if (!files) return 1;
    const std::string path = SendSettingsFile(*files);
    if (path.empty()) {
        std::fprintf(stderr, "zq: there is no folder to store the settings in\n");
        return ExitOutputFailed;
    }
    const base::Result<SendSettings> settings = SendSettingsInUse(path);
    if (!settings) return ExitBadInput;
    if (const base::Result<void> written = WriteSendSettings(path, *settings); !written) {
        std::fprintf(stderr, "zq: cannot store the settings: %s %s\n", Shown(path).c_str(),
                     written.error().c_str());
        return ExitOutputFailed;
    }
    std::printf("zq: stored in %s\n", Shown(path).c_str());
    return 0;
}

// --submit: the run sent to the score server, and its verdict.
int SubmitRunFile() {
    const base::Result<GameFiles> files = FilesForTask();
    if (!files) return 1;
    const base::Result<SendSettings> settings = SendSettingsInUse(SendSettingsFile(*files));
    if (!settings || !HaveServer(*settings)) return ExitBadInput;
    if (settings->name.empty()) {
        std::fprintf(stderr, "zq: --submit needs --name NAME (on its own it is stored)\n");
        return ExitBadInput;
    }
    const base::Result<std::string> text = ReadReplayText(options.submitPath);
    if (!text) return ExitBadInput;
    const base::Result<plat::Replay> replay = plat::ParseReplay(*text);
    if (!replay) {
        std::fprintf(stderr, "zq: %s: %s\n", Shown(options.submitPath).c_str(),
                     replay.error().c_str());
        return ExitBadInput;
    }
    const SendOutcome outcome = SendRun(settings->server, settings->name, *text);
    if (std::fflush(stdout) != 0) return ExitOutputFailed;
    return outcome == SendOutcome::Verified ? 0 : 1;
}

// The file name without its folder and extension: a ghost's name when none is given.
std::string RunNameOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

// --race: the ghost's run read (or fetched, for --race best) and played through once. 0, or the
// exit code of the one line that says why there is no race.
int StartRaceFor(const GameFiles& files) {
    std::string name = RunNameOf(options.racePath);
    std::string text;
    std::string shownAs = Shown(options.racePath);
    SendSettings settings;
    // The player's choices made at a window are kept for the next race; a test's are not.
    raceSettingsPath = options.headless ? std::string() : SendSettingsFile(files);
    if (const base::Result<SendSettings> stored = SendSettingsInUse(SendSettingsFile(files))) {
        settings = *stored;
    } else {
        return ExitBadInput;
    }
    if (options.raceDailyBest) {
        if (!HaveServer(settings)) return ExitBadInput;
        const base::Result<BoardRun> best = FetchDailyBestRun(settings.server, base::RulesVersion);
        if (!best) {
            std::fprintf(stderr, "zq: no run to race from %s: %s\n", Shown(settings.server).c_str(),
                         best.error().c_str());
            return 1;
        }
        name = best->name;
        text = best->replayText;
        shownAs = "the day's best run";
    } else {
        const base::Result<std::string> read = ReadReplayText(options.racePath);
        if (!read) return ExitBadInput;
        text = *read;
    }
    const base::Result<plat::Replay> ghost = plat::ParseReplay(text);
    if (!ghost) {
        std::fprintf(stderr, "zq: %s: %s\n", shownAs.c_str(), ghost.error().c_str());
        return ExitBadInput;
    }
    RaceStart start;
    start.ghostReplay = &*ghost;
    start.ghostName = options.ghostName.empty() ? name : options.ghostName;
    start.dataFolder = files.assetFolder;
    start.stage = options.stage;
    start.look = settings.ghost;
    if (options.ghostShown) start.look.shown = *options.ghostShown;
    if (options.ghostOpacity) start.look.opacityPercent = *options.ghostOpacity;
    base::Result<std::unique_ptr<Race>> started = StartRace(start);
    if (!started) {
        std::fprintf(stderr, "zq: cannot race %s: it %s\n", shownAs.c_str(),
                     started.error().c_str());
        return ExitBadInput;
    }
    race = std::move(*started);
    TargetRaceStarts(race.get());
    std::printf("zq: racing %s\n",
                plat::QuotedForMessage(race->ghostName, plat::QuotedPathBytesShown).c_str());
    if (keepingRuns) verify::NoteKeptRunsRaced(race->ghostName);
    control.beforePass = BeforePass;
    control.drawOverlay = DrawOverlay;
    return 0;
}

// --watch: the run in the window, steered by the viewer, until the viewer stops watching; the
// outputs asked for (--screenshot, --dump-state) are of the pass shown last.
int WatchReplay(int64_t replayPasses) {
    if (!ProgramStart(control)) return 1;
    WatchedRun run;
    run.session = session.get();
    run.endPass = replayPasses;
    const std::string path = options.playPath;
    WatchInWindow(&run, plat::QuotedForMessage(path.substr(path.find_last_of("/\\") + 1),
                                               plat::QuotedPathBytesShown));
    const int result = ProgramEnd();
    return result == 0 && outputFailed ? ExitOutputFailed : result;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    switch (ParseOptions(argc, argv, &options, &error)) {
        case OptionsResult::Help:
            std::fputs(OptionsUsage(), stdout);
            return 0;
        case OptionsResult::Version:
            std::printf("zq %s\n", ZQ_VERSION);
            return 0;
        case OptionsResult::Error:
            // The message may quote an argument, which can hold anything.
            std::fprintf(stderr, "%s\n",
                         plat::QuotedForMessage(error, plat::QuotedPathBytesShown).c_str());
            return ExitBadInput;
        case OptionsResult::Run:
            break;
    }

    if (!options.verifyPaths.empty()) return VerifyReplayFiles();
    if (options.storeSendSettings) return StoreSendSettings();
    if (!options.submitPath.empty()) return SubmitRunFile();
    if (options.listRuns) {
        const base::Result<GameFiles> files = FilesForTask();
        if (!files) return 1;
        // Judged on every core at once: two hundred runs are a few seconds of play each.
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        std::fputs(
            verify::KeptRunsListing(files->saveDataFile, options.dataFolder, std::max(cores, 1))
                .c_str(),
            stdout);
        return std::fflush(stdout) == 0 ? 0 : ExitOutputFailed;
    }

    // No usable data, no game: a run without it, in a window or not, would play something other
    // than the game and report it as played.
    const GameFiles files = LocateGameFiles(options.dataFolder);
    if (!files.assetsFound) {
        std::fprintf(stderr, "%s\n", MissingAssetsMessage(files).c_str());
        return 1;
    }

    uint32_t seed =
        options.haveSeed ? options.seed : static_cast<uint32_t>(plat::MillisecondClock());
    if (options.daily) {
        // The only network traffic of a game: the player asked for the day's seed.
        const base::Result<SendSettings> settings = SendSettingsInUse(SendSettingsFile(files));
        if (!settings || !HaveServer(*settings)) return ExitBadInput;
        const base::Result<uint32_t> daily = FetchDailySeed(settings->server);
        if (!daily) {
            std::fprintf(stderr, "zq: no seed of the day from %s: %s\n",
                         Shown(settings->server).c_str(), daily.error().c_str());
            return 1;
        }
        seed = *daily;
        std::printf("zq: the seed of the day is %" PRIu32 "\n", seed);
    }
    plat::Replay replay;
    if (!options.playPath.empty()) {
        const base::Result<std::string> text = ReadReplayText(options.playPath);
        if (!text) return ExitBadInput;
        base::Result<plat::Replay> parsed = plat::ParseReplay(*text);
        if (!parsed) {
            std::fprintf(stderr, "zq: %s: %s\n", Shown(options.playPath).c_str(),
                         parsed.error().c_str());
            return ExitBadInput;
        }
        replay = std::move(*parsed);
        if (replay.rules != base::RulesVersion) {
            std::fprintf(stderr, "zq: %s: recorded under rules %d; this game plays rules %d\n",
                         Shown(options.playPath).c_str(), replay.rules, base::RulesVersion);
            return ExitBadInput;
        }
        seed = replay.seed;
    }
    // A timedemo is the replay and nothing after it.
    const int64_t replayPasses = plat::ReplayPasses(replay);
    // Only a game a player plays is kept: not one played back, and not one without a window.
    keepingRuns = options.keepRuns && options.playPath.empty() && !options.headless &&
                  TargetKeepsRuns(!files.saveDataFile.empty());
    SessionStart start;
    start.seed = seed;
    start.stage = options.stage;
    start.backend = options.rulesOnly  ? plat::Backend::RulesOnly
                    : options.headless ? plat::Backend::Headless
                                       : plat::Backend::Sdl;
    // A kept run names the save its session started from; it is played from that, in memory.
    // A watched run goes back and forth: it is seen as it was played, and the player's save stays
    // untouched.
    if (replay.hasStartingSave) {
        start.save = SaveKeeping::Memory;
        start.startingSave = StartingSave{replay.startFurthestStage, replay.startHiscore};
    } else {
        start.save = options.watch ? SaveKeeping::Memory : SaveKeeping::File;
    }
    start.settings = options.settings;
    start.dataFolder = files.assetFolder;
    if (!options.playPath.empty()) start.replay = &replay;
    start.recording = !options.recordPath.empty() || keepingRuns;
    // Only the state dump reads the log of sounds played.
    start.soundLog = !options.dumpStatePath.empty();
    session = NewSession(start);
    UseSession(session.get());
    control.maxPasses = options.frames;
    if (options.timedemo && (control.maxPasses < 0 || control.maxPasses > replayPasses)) {
        control.maxPasses = replayPasses;
    }
    control.beforeTeardown = WriteRunOutputs;
    if (!options.hashTracePath.empty()) {
        if (const base::Result<void> opened = hashTrace.Open(options.hashTracePath); !opened) {
            OutputFailed("hash trace", options.hashTracePath, opened.error());
            return ExitOutputFailed;
        }
    }
    if (!options.racePath.empty() || options.raceDailyBest) {
        if (const int refused = StartRaceFor(files); refused != 0) return refused;
    }
    if (hashTrace.IsOpen() || keepingRuns || race) control.afterPass = AfterPass;
    if (options.watch) return WatchReplay(replayPasses);
    control.afterRun = FinishRun;
    TargetRunStarts(replay, seed, options.stage, keepingRuns, &control);
    runTime.Start();
    const int result = RunProgram(control);
    if (result == -1) return 1;
    // A run whose game ended well but whose outputs are missing has not done what was asked.
    return result == 0 && outputFailed ? ExitOutputFailed : result;
}
