// Many runs judged in one process: `zq --verify A B C ... --jobs N` gives, in the order given,
// exactly the lines lone `zq --verify` runs give for each file (a verdict on standard output, or
// why the file cannot be read on standard error), and `--list-runs` judges the kept runs the same
// way on threads of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::GameFolder;
using testsupport::GameRun;

std::vector<std::string> RecordedRunFiles() {
    std::vector<std::string> runs;
    for (const auto& entry : fs::directory_iterator(ZQ_REPLAYS_DIR)) {
        if (entry.path().extension() == ".txt") runs.push_back(entry.path().string());
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string Joined(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& path : paths) joined += " " + Quoted(path);
    return joined;
}

// What lone runs print, one file each, and each one's exit code.
struct LoneRuns {
    std::string out, err, both;
    std::vector<int> exitCodes;
};

LoneRuns RunAlone(const GameFolder& folder, const std::vector<std::string>& paths) {
    LoneRuns lone;
    for (const std::string& path : paths) {
        const GameRun run = folder.Run("--verify " + Quoted(path));
        lone.out += run.out;
        lone.err += run.err;
        lone.both += run.out + run.err;  // a lone run prints on one stream or the other
        lone.exitCodes.push_back(run.exitCode);
    }
    return lone;
}

TEST(VerifyMany, TheRecordedRunsGiveTheLinesOfLoneRunsOnOneThreadOrFour) {
    GameFolder folder;
    const std::vector<std::string> runs = RecordedRunFiles();
    ASSERT_EQ(runs.size(), 17u);
    const LoneRuns lone = RunAlone(folder, runs);
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(lone.exitCodes[i], 0) << runs[i];
    ASSERT_EQ(std::count(lone.out.begin(), lone.out.end(), '\n'), 17) << lone.out;
    for (const char* jobs : {"1", "4"}) {
        const GameRun many = folder.Run("--verify" + Joined(runs) + " --jobs " + jobs);
        EXPECT_EQ(many.exitCode, 0) << "--jobs " << jobs << many.err;
        EXPECT_EQ(many.out, lone.out) << "--jobs " << jobs;
        EXPECT_EQ(many.err, "") << "--jobs " << jobs;
    }
}

TEST(VerifyMany, RejectedUnreadableAndMissingFilesKeepTheirPlaceAndTheExitCodeSaysTheWorst) {
    GameFolder folder;
    const std::string replays = ZQ_REPLAYS_DIR;
    // A run that never leaves the title: rejected, with its reason.
    folder.WriteFile("title-only.txt", "zq-replay 1\nseed 7\n40 0\n");
    folder.WriteFile("banana.txt", "zq-replay 1\nseed 1\n10 banana\n");
    fs::create_directory(folder.path() + "/a-folder");
    const std::vector<std::string> verifiedAndRejected = {
        replays + "/stage-03.txt", "title-only.txt", replays + "/stage-01.txt", "banana.txt"};
    const std::vector<std::string> withUnreadable = {replays + "/stage-02.txt", "a-folder",
                                                     "title-only.txt", "missing.txt",
                                                     replays + "/stage-04.txt"};
    struct Case {
        std::vector<std::string> files;
        int exitCode;
    };
    for (const Case& c : {Case{verifiedAndRejected, 4}, Case{withUnreadable, 2},
                          Case{{"missing.txt"}, 2}, Case{{"title-only.txt"}, 4}}) {
        const LoneRuns lone = RunAlone(folder, c.files);
        for (const char* jobs : {"1", "4"}) {
            const std::string args = "--verify" + Joined(c.files) + " --jobs " + jobs;
            const GameRun many = folder.Run(args);
            EXPECT_EQ(many.exitCode, c.exitCode) << args;
            EXPECT_EQ(many.out, lone.out) << args;
            EXPECT_EQ(many.err, lone.err) << args;
            // One line per file, in the order given, the two streams together.
            EXPECT_EQ(folder.Run(args + " 2>&1 | cat").out, lone.both) << args;
        }
    }
    // The lone exit codes the many-file code is made of: a file not read is 2, a rejection 4.
    const LoneRuns mixed = RunAlone(folder, withUnreadable);
    EXPECT_EQ(mixed.exitCodes, (std::vector<int>{0, 2, 4, 2, 0}));
    EXPECT_NE(mixed.err.find("missing.txt"), std::string::npos) << mixed.err;
    EXPECT_NE(mixed.err.find("a-folder"), std::string::npos) << mixed.err;
}

// "zq-YYYYMMDD-HHMMSS.zqr" for the n-th kept run, the later n the newer.
std::string KeptRunName(int n) {
    char name[40];
    std::snprintf(name, sizeof name, "zq-20260101-%06d.zqr", n);
    return name;
}

std::string PlayTime(int64_t passes) {
    const int64_t seconds = passes * 16 / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    return text;
}

TEST(VerifyMany, TheKeptRunsAreListedWithTheScoresOfLoneVerdicts) {
    GameFolder folder;
    const std::vector<std::string> runs = RecordedRunFiles();
    fs::create_directory(folder.path() + "/runs");
    std::vector<std::string> expected;  // newest first: the last copied is listed first
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string name = KeptRunName(static_cast<int>(i));
        fs::copy_file(runs[i], folder.path() + "/runs/" + name);
        const json verdict = json::parse(folder.Run("--verify " + Quoted(runs[i])).out);
        ASSERT_EQ(verdict["status"], "verified") << runs[i];
        expected.push_back(name + "  2026-01-01 " + name.substr(12, 2) + ":" + name.substr(14, 2) +
                           ":" + name.substr(16, 2) + "  score " +
                           std::to_string(verdict["score"].get<int64_t>()) + "  stage " +
                           std::to_string(verdict["stage"].get<int>()) + "  time " +
                           PlayTime(verdict["passes"].get<int64_t>()));
    }
    // A run the verifier refuses, and one that cannot be read, keep their places in the listing.
    const std::string refused = KeptRunName(40), unreadable = KeptRunName(41);
    folder.WriteFile("runs/" + refused, "zq-replay 1\nseed 7\n40 0\n");
    fs::create_directory(folder.path() + "/runs/" + unreadable);
    expected.push_back(refused + "  2026-01-01 00:00:40  refused: ");
    expected.push_back(unreadable + "  2026-01-01 00:00:41  cannot be read: ");
    std::reverse(expected.begin(), expected.end());

    const GameRun listing = folder.Run("--list-runs");
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    std::istringstream lines(listing.out);
    std::string line;
    size_t i = 0;
    for (; std::getline(lines, line); ++i) {
        ASSERT_LT(i, expected.size()) << line;
        // The two that were not verified: their reasons are the verifier's and the reader's.
        if (i < 2) {
            EXPECT_EQ(line.rfind(expected[i], 0), 0u) << line;
            EXPECT_GT(line.size(), expected[i].size()) << line;
        } else {
            EXPECT_EQ(line, expected[i]);
        }
    }
    EXPECT_EQ(i, expected.size()) << listing.out;
}

}  // namespace
