#include "verify/kept_runs.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "base/replay.h"
#include "base/size_limits.h"
#include "base/text_escape.h"
#include "host/save_data.h"
#include "platform/kept_run_files.h"
#include "platform/platform.h"
#include "verify/game_watch.h"
#include "verify/replay_files.h"
#include "verify/run_verdict.h"

namespace verify {

namespace {

constexpr int64_t MillisecondsPerPass = 16;

GameWatch liveWatch;
int gamesKept = 0;
RunKeptListener runKeptListener = nullptr;
// The save as the session found it (read before the first pass), so a kept run plays back from it.
bool startingSaveSeen = false;
SaveData startingSave{};
std::string racedLine;  // "# raced NAME\n" while racing

// A kept run names the build that played it: the replay format ignores comment lines. It holds the
// session's input from the start through the end of its game, and names that game.
std::string KeptRunText(int game) {
    plat::Replay replay = plat::RecordedReplay();
    replay.game = game;
    replay.hasStartingSave = true;
    replay.startFurthestStage = startingSave.furthestStage;
    replay.startHiscore = startingSave.hiscore;
    return "# zq " ZQ_VERSION "\n" + racedLine + plat::FormatReplay(replay);
}

void KeepLiveGame(const std::string& saveDataFile) {
    gamesKept = liveWatch.game;
    std::string path;
    const std::string text = KeptRunText(liveWatch.game);
    const bool kept = plat::KeepRun(plat::KeptRunsFolder(saveDataFile), text, &path);
    if (kept && runKeptListener != nullptr) runKeptListener(path, text);
    const std::string shown = plat::QuotedForMessage(path, plat::QuotedPathBytesShown);
    // A run that cannot be kept is lost; the game and its save go on as if nothing happened.
    std::fprintf(stderr, kept ? "zq: the run is kept in %s\n" : "zq: cannot keep the run in %s\n",
                 shown.c_str());
}

std::string PlayTime(int64_t passes) {
    const int64_t seconds = passes * MillisecondsPerPass / 1000;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", seconds / 3600,
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%" PRId64 ":%02d", seconds / 60,
                      static_cast<int>(seconds % 60));
    }
    return text;
}

std::string ListingLine(const std::string& name, const JudgedFile& judged) {
    const std::string head = name + "  " + plat::KeptRunDate(name) + "  ";
    if (!judged.read) return head + "cannot be read: " + judged.readError;
    const RunVerdict& verdict = judged.verdict;
    if (verdict.status == RunVerdict::Status::Rejected) return head + "refused: " + verdict.reason;
    return head + "score " + std::to_string(verdict.score) + "  stage " +
           std::to_string(verdict.stage) + "  time " + PlayTime(verdict.passes);
}

}  // namespace

void KeepLiveRunAfterPass(const std::string& saveDataFile) {
    if (!startingSaveSeen) {
        startingSaveSeen = true;
        startingSave = SaveInUse();
    }
    GameWatchAfterPass(&liveWatch);
    if (liveWatch.phase == GamePhase::Ended && liveWatch.game > gamesKept) {
        KeepLiveGame(saveDataFile);
    }
}

void KeepLiveRunAtEnd(const std::string& saveDataFile) {
    GameWatchPlayStopped(&liveWatch);
    if (liveWatch.phase == GamePhase::Ended && liveWatch.game > gamesKept) {
        KeepLiveGame(saveDataFile);
    }
}

void NoteKeptRunsRaced(const std::string& ghostName) {
    // A file's name may hold anything; the line holds no control character, so it stays one line.
    std::string shown = ghostName;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    racedLine = "# raced " + shown + "\n";
}

void SetRunKeptListener(RunKeptListener listener) {
    runKeptListener = listener;
}

std::string KeptRunsListing(const std::string& saveDataFile, const std::string& dataFolder,
                            int jobs) {
    const std::string runsFolder = plat::KeptRunsFolder(saveDataFile);
    const std::vector<std::string> names = plat::KeptRunNames(runsFolder);
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(runsFolder + name);
    std::string listing;
    JudgeReplayFiles(paths, dataFolder, jobs, [&](size_t index, const JudgedFile& judged) {
        listing += ListingLine(names[index], judged) + "\n";
    });
    return listing;
}

}  // namespace verify
