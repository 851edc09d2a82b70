#include "verify/run_verdict.h"

#include <algorithm>

#include "base/replay.h"
#include "base/rules_version.h"
#include "base/size_limits.h"
#include "core/frame_loop.h"
#include "flow/session.h"
#include "host/game_files.h"
#include "platform/platform.h"
#include "verify/game_watch.h"

namespace verify {

namespace {

RunVerdict Rejected(RunVerdict verdict, std::string reason) {
    verdict.status = RunVerdict::Status::Rejected;
    verdict.reason = std::move(reason);
    return verdict;
}

// Everything outside the rules is set aside: no drawing, no sound log, the display settings as
// they come, and a save that starts empty and is never read or written (the game banks the run's
// score in it); the chance of the run is its own seed.
std::unique_ptr<Session> RulesOnlySession(const plat::Replay& replay,
                                          const std::string& dataFolder) {
    SessionStart start;
    start.seed = replay.seed;
    start.dataFolder = dataFolder;
    start.replay = &replay;
    // The save the session started with only shapes what the title shows; the verdict's score is
    // the game's own, never a high score the save carried.
    if (replay.hasStartingSave) {
        start.startingSave = StartingSave{replay.startFurthestStage, replay.startHiscore};
    }
    return NewSession(start);
}

}  // namespace

RunVerdict VerifyReplay(std::string_view replayText) {
    return VerifyReplay(replayText, "");
}

RunVerdict VerifyReplay(std::string_view replayText, const std::string& dataFolder) {
    RunVerdict verdict{};
    verdict.status = RunVerdict::Status::Rejected;
    if (static_cast<int64_t>(replayText.size()) > plat::MaxReplayFileBytes) {
        return Rejected(verdict, "the replay is larger than " +
                                     std::to_string(plat::MaxReplayFileBytes / plat::MiB) + " MiB");
    }
    base::Result<plat::Replay> parsed = plat::ParseReplay(std::string(replayText));
    if (!parsed) return Rejected(verdict, parsed.error());
    const plat::Replay& replay = *parsed;
    verdict.seed = replay.seed;
    verdict.rules = replay.rules;
    if (replay.rules != base::RulesVersion) {
        return Rejected(verdict, "the run was recorded under rules " +
                                     std::to_string(replay.rules) + " and needs them; this " +
                                     "verifier plays rules " + std::to_string(base::RulesVersion));
    }
    const GameFiles files = FindGameAssets(dataFolder);
    if (!files.assetsFound) {
        // A fault of the verifier's machine, not of the run, said as the game says it.
        std::string message = MissingAssetsMessage(files);
        if (message.rfind("zq: ", 0) == 0) message.erase(0, 4);
        return Rejected(verdict, message);
    }

    const std::unique_ptr<Session> session = RulesOnlySession(replay, files.assetFolder);
    const SessionScope playing(*session);
    GameWatch watch;
    RunControl control;
    // One pass beyond the longest run allowed tells a run that is too long.
    control.maxPasses = std::min(plat::ReplayPasses(replay), MaxRunPasses + 1);
    if (!ProgramStart(control)) return Rejected(verdict, "the game could not start");
    // The games before the one the replay names are played but not judged: the session's start
    // and everything before that game shape it (the chance, the save).
    auto judgedGameOver = [&] {
        return watch.phase == GamePhase::Ended && watch.game == replay.game;
    };
    while (!judgedGameOver() && ProgramPass()) {
        GameWatchAfterPass(&watch);
    }
    GameWatchPlayStopped(&watch);
    const int64_t played = Loop().passesRun;
    const int exitCode = ProgramEnd();
    verdict.played = played;

    const bool judgedGameStarted = watch.game == replay.game;
    verdict.passes = judgedGameStarted && watch.phase == GamePhase::Ended ? watch.passes : played;
    if (exitCode != 0) {
        return Rejected(verdict, "the game's data could not run this play (exit code " +
                                     std::to_string(exitCode) + ")");
    }
    if (played > MaxRunPasses) {
        return Rejected(verdict,
                        "the run is longer than " + std::to_string(MaxRunPasses) + " passes");
    }
    if (!judgedGameStarted) {
        return Rejected(verdict, replay.game == 1 ? std::string("the replay never starts a game")
                                                  : "the replay never starts its game " +
                                                        std::to_string(replay.game));
    }
    verdict.status = RunVerdict::Status::Verified;
    verdict.score = watch.score;
    verdict.stage = watch.furthestStage;
    return verdict;
}

}  // namespace verify
