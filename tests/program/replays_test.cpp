// The recorded runs under replays/ are played headless by the built game and must end exactly
// where they ended when they were recorded: the same state digest at every checkpoint, the same
// scene, stage, score and save. A change to the rules that changes a run fails here, naming the
// stretch of passes where the run first left its recording. Played again with the rules alone,
// drawing nothing, each run must give the same hash trace pass by pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> ExpectationFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ZQ_REPLAYS_DIR, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 12 && name.substr(name.size() - 12) == ".expect.json") {
            files.push_back(name.substr(0, name.size() - 12));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

struct TraceLine {
    std::string hash;
    std::string scene;
    int stage = 0;
};

// Lines of "PASS DIGEST [SCENE STAGE]".
std::map<int64_t, TraceLine> ReadTrace(const std::string& text) {
    std::map<int64_t, TraceLine> trace;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int64_t pass;
        TraceLine entry;
        if (fields >> pass >> entry.hash) {
            fields >> entry.scene >> entry.stage;
            trace[pass] = entry;
        }
    }
    return trace;
}

class RecordedRun : public testing::TestWithParam<std::string> {};

TEST_P(RecordedRun, EndsWhereItWasRecorded) {
    const fs::path dir = ZQ_REPLAYS_DIR;
    const json expect = ReadJson(dir / (GetParam() + ".expect.json"));
    ASSERT_TRUE(expect.is_object()) << GetParam() << ".expect.json is not JSON";
    const fs::path replay = dir / expect.at("replay").get<std::string>();
    const int64_t passes = expect.at("passes").get<int64_t>();
    std::string extra;
    for (const auto& argument : expect.at("arguments")) extra += " " + argument.get<std::string>();

    testsupport::GameFolder folder;
    const std::string common = "--headless --play '" + replay.string() + "'" + extra;
    const testsupport::GameRun run = folder.Run(common + " --frames " + std::to_string(passes) +
                                                " --dump-state dump.json --hash-trace trace.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The digests at the checkpoints, in order: the first that differs bounds where the run left
    // its recording (trace.txt of a local run has every pass, to narrow it down further).
    const std::map<int64_t, TraceLine> trace = ReadTrace(folder.ReadFile("trace.txt"));
    std::map<int64_t, TraceLine> checkpoints;
    for (const auto& line : expect.at("hashes")) {
        const std::map<int64_t, TraceLine> one = ReadTrace(line.get<std::string>());
        checkpoints.insert(one.begin(), one.end());
    }
    int64_t lastGood = 0;
    for (const auto& [pass, expected] : checkpoints) {
        const auto found = trace.find(pass);
        ASSERT_TRUE(found != trace.end() && found->second.hash == expected.hash)
            << GetParam() << ": the run first differs from its recording after pass " << lastGood
            << " and by pass " << pass;
        lastGood = pass;
    }

    const json dump = json::parse(folder.ReadFile("dump.json"), nullptr, false);
    ASSERT_TRUE(dump.is_object());
    for (const auto& [key, value] : expect.at("final").items()) {
        const json& actual =
            key == "furthestStage" || key == "hiscore" ? dump["saveData"][key] : dump[key];
        EXPECT_EQ(actual, value) << GetParam() << ": final " << key;
    }

    // The rules alone, drawing nothing, play the same run: the same digest after every pass,
    // and the same state at the end.
    testsupport::GameFolder rulesOnlyFolder;
    const testsupport::GameRun rulesOnly =
        rulesOnlyFolder.Run(common + " --rules-only --frames " + std::to_string(passes) +
                            " --dump-state dump.json --hash-trace trace.txt");
    ASSERT_EQ(rulesOnly.exitCode, 0) << rulesOnly.err;
    EXPECT_TRUE(rulesOnlyFolder.ReadFile("trace.txt") == folder.ReadFile("trace.txt"))
        << GetParam() << ": the rules-only run's hash trace differs from the headless run's";
    // Everything but the paths of each folder's own save and data.
    json rulesOnlyDump = json::parse(rulesOnlyFolder.ReadFile("dump.json"), nullptr, false);
    json headlessDump = json::parse(folder.ReadFile("dump.json"), nullptr, false);
    for (const char* ownPath : {"saveDataFile", "dataFolder"}) {
        rulesOnlyDump.erase(ownPath);
        headlessDump.erase(ownPath);
    }
    EXPECT_TRUE(rulesOnlyDump == headlessDump)
        << GetParam() << ": the rules-only run's state dump differs from the headless run's";

    // A whole run shows the ending at the pass it says.
    if (expect.contains("endingPass")) {
        const auto ending = trace.find(expect.at("endingPass").get<int64_t>());
        ASSERT_NE(ending, trace.end());
        EXPECT_EQ(ending->second.scene, "EndingRun");
        EXPECT_EQ(ending->second.stage, 15);
        const auto before = trace.find(ending->first - 1);
        ASSERT_NE(before, trace.end());
        EXPECT_NE(before->second.scene, "EndingRun");
    }
}

INSTANTIATE_TEST_SUITE_P(Replays, RecordedRun, testing::ValuesIn(ExpectationFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(RecordedRuns, ThereAreRecordedRuns) {
    // An empty or misplaced folder would otherwise pass by running nothing.
    EXPECT_FALSE(ExpectationFiles().empty()) << "no recorded runs in " << ZQ_REPLAYS_DIR;
}

}  // namespace
