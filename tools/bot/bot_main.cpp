// zq_bot: plays Zq. headless from the title, through the game's own loop and input, and writes
// what it pressed as a replay beside an expectation file (where the run ends, and the state
// digest along the way) that the test suite checks the replay against.
//
//   zq_bot [--seed N] [--stage N] [--horizon N] [--limit PASSES] [--game DIR] OUT.txt
//
// Without --stage the run goes through all fifteen stages to the ending and back to the title;
// with it, the run starts a game at stage N and ends when that stage is cleared.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/replay.h"
#include "bot_driver.h"
#include "bot_folder.h"
#include "core/frame_loop.h"
#include "core/state_dump.h"
#include "flow/scene.h"
#include "flow/session.h"
#include "platform/platform.h"

namespace {

constexpr int64_t HashEvery = 100;

struct Arguments {
    uint32_t seed = 1;
    int32_t stage = 0;
    int32_t horizon = 48;
    int64_t limit = 0;
    std::string gameDir = ZQ_GAME_DIR;
    std::string out;
};

nlohmann::json finalDump;

void KeepFinalDump() {
    finalDump = StateDumpBuild();
}

bool ParseNumber(const char* text, int64_t low, int64_t high, int64_t* value) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

bool Parse(int argc, char** argv, Arguments* args) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int64_t v = 0;
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], 0, 0xFFFFFFFFll, &v)) {
            args->seed = static_cast<uint32_t>(v);
        } else if (arg == "--stage" && hasValue && ParseNumber(argv[i + 1], 1, 15, &v)) {
            args->stage = static_cast<int32_t>(v);
        } else if (arg == "--horizon" && hasValue && ParseNumber(argv[i + 1], 1, 600, &v)) {
            args->horizon = static_cast<int32_t>(v);
        } else if (arg == "--limit" && hasValue && ParseNumber(argv[i + 1], 1, 10000000, &v)) {
            args->limit = v;
        } else if (arg == "--game" && hasValue) {
            args->gameDir = argv[i + 1];
        } else if (arg.rfind("--", 0) != 0 && args->out.empty()) {
            args->out = arg;
            continue;
        } else {
            std::fprintf(stderr, "zq_bot: bad or incomplete option %s\n", arg.c_str());
            return false;
        }
        ++i;
    }
    if (args->out.empty()) {
        std::fprintf(stderr,
                     "usage: zq_bot [--seed N] [--stage N] [--horizon N] [--limit PASSES] "
                     "[--game DIR] OUT.txt\n");
        return false;
    }
    return true;
}

// The replay ends with the pass the run stopped in: the loop takes one more input before it
// sees the stop, and that pass never ran.
plat::Replay TrimmedRecording(int64_t passes) {
    plat::Replay replay = plat::RecordedReplay();
    int64_t extra = plat::ReplayPasses(replay) - passes;
    while (extra > 0 && !replay.steps.empty()) {
        plat::ReplayStep& last = replay.steps.back();
        const int64_t cut = std::min<int64_t>(extra, last.count);
        last.count -= static_cast<uint32_t>(cut);
        extra -= cut;
        if (last.count == 0) replay.steps.pop_back();
    }
    return replay;
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

nlohmann::json Expectation(const Arguments& args, const BotOutcome& outcome,
                           const std::string& replayName) {
    nlohmann::json expect;
    expect["replay"] = replayName;
    expect["arguments"] = nlohmann::json::array();
    if (args.stage != 0) expect["arguments"] = {"--stage", std::to_string(args.stage)};
    expect["passes"] = outcome.passes;
    if (outcome.endingPass >= 0) expect["endingPass"] = outcome.endingPass;
    expect["livesLost"] = outcome.livesLost;
    nlohmann::json final;
    for (const char* key : {"scene", "stage", "score", "lives", "clearCombo"})
        final[key] = finalDump[key];
    final["furthestStage"] = finalDump["saveData"]["furthestStage"];
    final["hiscore"] = finalDump["saveData"]["hiscore"];
    expect["final"] = final;
    expect["hashEvery"] = HashEvery;
    // "PASS DIGEST" in pass order, as --hash-trace writes them.
    nlohmann::json hashes = nlohmann::json::array();
    const int64_t count = static_cast<int64_t>(outcome.hashes.size());
    for (int64_t pass = 1; pass <= count; ++pass) {
        if (pass % HashEvery == 0 || pass == count || pass == outcome.endingPass) {
            hashes.push_back(std::to_string(pass) + " " +
                             Hex(outcome.hashes[static_cast<size_t>(pass - 1)]));
        }
    }
    expect["hashes"] = hashes;
    return expect;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, &args)) return 2;
    namespace fs = std::filesystem;
    const fs::path outPath = fs::absolute(args.out);
    fs::path expectPath = outPath;
    expectPath.replace_extension(".expect.json");

    std::string error;
    const std::string folder = EnterPlayFolder(args.gameDir, &error);
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    BotSettings settings;
    settings.stage = args.stage;
    settings.horizon = args.horizon;
    settings.passLimit = args.limit > 0 ? args.limit : (args.stage == 0 ? 400000 : 40000);

    SessionStart start;
    start.seed = args.seed;
    start.stage = args.stage == 0 ? 1 : args.stage;
    start.backend = plat::Backend::Headless;
    start.save = SaveKeeping::File;  // data.dat of the scratch folder, as a player's game has
    start.recording = true;
    // The state dump of the run's end is part of what the bot writes.
    start.soundLog = true;
    const std::unique_ptr<Session> session = NewSession(start);
    UseSession(session.get());
    BotInstall(settings, *session);
    RunControl control;
    control.beforePass = BotBeforePass;
    control.afterPass = BotAfterPass;
    control.beforeTeardown = KeepFinalDump;
    const int result = RunProgram(control);
    RemovePlayFolder(folder);

    const BotOutcome& outcome = BotResult();
    if (result != 0 || !outcome.finished) {
        std::fprintf(stderr, "zq_bot: %s\n",
                     outcome.failure.empty() ? "the game ended early" : outcome.failure.c_str());
        return 1;
    }

    std::string replay = plat::FormatReplay(TrimmedRecording(outcome.passes));
    const std::string what = args.stage == 0 ? "the whole game, title to ending and back"
                                             : "stage " + std::to_string(args.stage) +
                                                   " alone (play it with --stage " +
                                                   std::to_string(args.stage) + ")";
    char header[256];
    std::snprintf(header, sizeof header, "# zq_bot: %s; %" PRId64 " passes, %d lives lost\n",
                  what.c_str(), outcome.passes, outcome.livesLost);
    replay.insert(replay.find('\n', replay.find("seed")) + 1, header);
    if (!WriteText(outPath.string(), replay) ||
        !WriteText(expectPath.string(),
                   Expectation(args, outcome, outPath.filename().string()).dump(1) + "\n")) {
        std::fprintf(stderr, "zq_bot: cannot write %s\n", outPath.string().c_str());
        return 1;
    }
    std::printf(
        "zq_bot: %s: %" PRId64 " passes, %d lives lost, %d steps changed by looking ahead\n",
        outPath.filename().string().c_str(), outcome.passes, outcome.livesLost, outcome.lookaheads);
    return 0;
}
