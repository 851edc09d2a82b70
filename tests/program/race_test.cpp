// Racing a run's ghost, as a player starts it: `zq --race FILE` beside a game. The ghost never
// changes the game raced beside it (the same hash trace as without it), and it is drawn where its
// own run has its player at the pass aligned by stage: the same number of passes into the stage
// as the player's game is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct RecordedRun {
    std::string replay;     // its path
    std::string arguments;  // what it is played with (a stage run's --stage)
    int64_t passes = 0;
};

std::vector<RecordedRun> RecordedRuns() {
    std::vector<fs::path> expectations;
    for (const auto& entry : fs::directory_iterator(ZQ_REPLAYS_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".expect.json")) expectations.push_back(entry.path());
    }
    std::sort(expectations.begin(), expectations.end());
    std::vector<RecordedRun> runs;
    for (const fs::path& path : expectations) {
        std::ifstream in(path);
        const json expect = json::parse(in);
        RecordedRun run;
        run.replay = (fs::path(ZQ_REPLAYS_DIR) / expect.at("replay").get<std::string>()).string();
        for (const auto& argument : expect.at("arguments")) {
            run.arguments += " " + argument.get<std::string>();
        }
        run.passes = expect.at("passes").get<int64_t>();
        runs.push_back(run);
    }
    return runs;
}

struct TracePass {
    std::string hash;
    std::string scene;
    int stage = 0;
};

std::vector<TracePass> ReadTrace(const std::string& text) {
    std::vector<TracePass> trace(1);  // trace[pass]; pass 0 is before the first
    std::istringstream in(text);
    int64_t pass = 0;
    TracePass line;
    while (in >> pass >> line.hash >> line.scene >> line.stage) {
        trace.resize(static_cast<size_t>(pass) + 1);
        trace[static_cast<size_t>(pass)] = line;
    }
    return trace;
}

bool InStage(const TracePass& p) {
    return p.scene.starts_with("StageIntro") || p.scene == "PlayRun";
}

// The pass each stage starts in, read from a trace as a player would: the first pass of a
// stage's intro or play after the title or another stage.
std::map<int, int64_t> StageStarts(const std::vector<TracePass>& trace) {
    std::map<int, int64_t> starts;
    int last = 0;
    for (size_t pass = 1; pass < trace.size(); ++pass) {
        const TracePass& p = trace[pass];
        if (p.scene.starts_with("Title")) last = 0;
        if (InStage(p) && p.stage != last) {
            starts.emplace(p.stage, static_cast<int64_t>(pass));
            last = p.stage;
        }
        if (p.scene.starts_with("StageClear")) last = p.stage;
    }
    return starts;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Every recorded run raced against the next one keeps its hash trace pass by pass.
TEST(Race, AGhostChangesNothingInTheGameItRacesBeside) {
    const std::vector<RecordedRun> runs = RecordedRuns();
    ASSERT_GE(runs.size(), 2u);
    for (size_t i = 0; i < runs.size(); ++i) {
        const RecordedRun& run = runs[i];
        const RecordedRun& ghost = runs[(i + 1) % runs.size()];
        const std::string common = "--rules-only --play " + Quoted(run.replay) + run.arguments +
                                   " --frames " + std::to_string(run.passes) +
                                   " --hash-trace trace.txt";
        testsupport::GameFolder alone, raced;
        const testsupport::GameRun plain = alone.Run(common);
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        const testsupport::GameRun racing = raced.Run(common + " --race " + Quoted(ghost.replay));
        ASSERT_EQ(racing.exitCode, 0) << racing.err;
        const std::string trace = alone.ReadFile("trace.txt");
        ASSERT_FALSE(trace.empty());
        EXPECT_TRUE(raced.ReadFile("trace.txt") == trace)
            << run.replay << " raced against " << ghost.replay << " plays another game";
    }
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
};

// Where two pictures differ, below the corner's two lines of text.
Box Difference(const testsupport::Pixels& a, const testsupport::Pixels& b, int fromY) {
    Box box;
    for (int y = fromY; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// At chosen passes of stages where the two runs part, the picture of a raced game differs from the
// unraced one's exactly in the cell of the ghost's player, placed where the ghost run's own state
// dump has it at the same number of passes into the stage; hidden, only the corner differs.
TEST(Race, TheGhostIsDrawnWhereItsOwnRunHasItsPlayer) {
    const std::string player = (fs::path(ZQ_REPLAYS_DIR) / "full-1.txt").string();
    const std::string ghost = (fs::path(ZQ_REPLAYS_DIR) / "full-2.txt").string();
    testsupport::GameFolder traces;
    ASSERT_EQ(traces
                  .Run("--rules-only --play " + Quoted(player) +
                       " --frames 20000 --hash-trace player.txt")
                  .exitCode,
              0);
    ASSERT_EQ(
        traces
            .Run("--rules-only --play " + Quoted(ghost) + " --frames 20000 --hash-trace ghost.txt")
            .exitCode,
        0);
    const std::vector<TracePass> playerTrace = ReadTrace(traces.ReadFile("player.txt"));
    const std::vector<TracePass> ghostTrace = ReadTrace(traces.ReadFile("ghost.txt"));
    const std::map<int, int64_t> playerStarts = StageStarts(playerTrace);
    const std::map<int, int64_t> ghostStarts = StageStarts(ghostTrace);
    constexpr int CornerLines = 16;  // the corner's name and score difference

    struct Point {
        int stage;
        int64_t intoStage;
    };
    for (const Point point : {Point{3, 1800}, Point{4, 900}, Point{4, 3000}}) {
        SCOPED_TRACE("stage " + std::to_string(point.stage) + ", pass " +
                     std::to_string(point.intoStage) + " into it");
        const int64_t pass = playerStarts.at(point.stage) + point.intoStage;
        const int64_t ghostPass = ghostStarts.at(point.stage) + point.intoStage;
        ASSERT_EQ(playerTrace.at(pass).scene, "PlayRun");
        ASSERT_EQ(ghostTrace.at(ghostPass).scene, "PlayRun");

        testsupport::GameFolder folder;
        const std::string frames = " --frames " + std::to_string(pass);
        const std::string playing = "--headless --play " + Quoted(player) + frames;
        ASSERT_EQ(folder.Run(playing + " --screenshot plain.png --hash-trace plain.txt").exitCode,
                  0);
        const testsupport::GameRun raced =
            folder.Run(playing + " --race " + Quoted(ghost) +
                       " --screenshot raced.png --dump-state raced.json --hash-trace raced.txt");
        ASSERT_EQ(raced.exitCode, 0) << raced.err;
        ASSERT_EQ(
            folder
                .Run(playing + " --race " + Quoted(ghost) + " --hide-ghost --screenshot hidden.png")
                .exitCode,
            0);
        ASSERT_EQ(folder
                      .Run("--rules-only --play " + Quoted(ghost) + " --frames " +
                           std::to_string(ghostPass) + " --dump-state ghost.json")
                      .exitCode,
                  0);
        EXPECT_TRUE(folder.ReadFile("raced.txt") == folder.ReadFile("plain.txt"));

        const json game = json::parse(folder.ReadFile("raced.json"));
        const json ghostGame = json::parse(folder.ReadFile("ghost.json"));
        const int cellWidth = game.at("animSets").at(0).at("cellWidth").get<int>();
        const int cellHeight = game.at("animSets").at(0).at("cellHeight").get<int>();
        const int left =
            ghostGame.at("player").at("x").get<int>() / 10 - game.at("cameraX").get<int>();
        const int top =
            ghostGame.at("player").at("y").get<int>() / 10 - game.at("cameraY").get<int>();
        ASSERT_TRUE(left >= 0 && top >= CornerLines && left + cellWidth <= 320 &&
                    top + cellHeight <= 240)
            << "choose a pass where the ghost is in view: it is at " << left << ", " << top;

        testsupport::Pixels plain, racedPicture, hidden;
        ASSERT_TRUE(testsupport::ReadPng(folder.path() + "/plain.png", &plain));
        ASSERT_TRUE(testsupport::ReadPng(folder.path() + "/raced.png", &racedPicture));
        ASSERT_TRUE(testsupport::ReadPng(folder.path() + "/hidden.png", &hidden));
        const Box drawn = Difference(racedPicture, plain, CornerLines);
        ASSERT_FALSE(drawn.empty()) << "no ghost drawn";
        EXPECT_GE(drawn.left, left);
        EXPECT_GE(drawn.top, top);
        EXPECT_LT(drawn.right, left + cellWidth);
        EXPECT_LT(drawn.bottom, top + cellHeight);
        // Most of the cell: the figure itself, not a stray pixel inside it.
        EXPECT_GE(drawn.right - drawn.left + 1, cellWidth / 2);
        EXPECT_GE(drawn.bottom - drawn.top + 1, cellHeight / 2);
        EXPECT_TRUE(Difference(hidden, plain, CornerLines).empty())
            << "a hidden ghost is still drawn";
    }
}

TEST(Race, ARunOfOtherRulesOrNoRunIsRefusedInOneLine) {
    testsupport::GameFolder folder;
    folder.WriteFile("other.zqr", "zq-replay 1\nseed 3\nrules 99\n10 0\n");
    folder.WriteFile("broken.zqr", "not a replay\n");
    struct Case {
        std::string file;
        std::string says;
    };
    for (const Case& c : {Case{"other.zqr", "rules 99"}, Case{"broken.zqr", "broken.zqr"},
                          Case{"missing.zqr", "missing.zqr"}}) {
        const testsupport::GameRun run =
            folder.Run("--headless --frames 5 --race " + c.file + " --dump-state dump.json");
        EXPECT_EQ(run.exitCode, 2) << c.file;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(folder.Exists("dump.json")) << "a refused race played a game";
    }
}

}  // namespace
