// A run judged as the score board judges it: `zq --verify`, one process per run, plays the replay
// with the rules alone. Its score and stage are checked against the ordinary headless game played
// to the same pass, and every way a replay can fail gets its own reason.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "base/rules_version.h"
#include "support/game_run.h"

namespace {

using nlohmann::json;
using testsupport::GameFolder;
using testsupport::GameRun;

std::string RecordedReplay(const std::string& name) {
    std::ifstream in(std::string(ZQ_REPLAYS_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Verdict {
    GameRun run;
    json line;
};

Verdict VerifyText(const GameFolder& folder, const std::string& replayText) {
    folder.WriteFile("run.txt", replayText);
    Verdict verdict;
    verdict.run = folder.Run("--verify run.txt");
    verdict.line = json::parse(verdict.run.out, nullptr, false);
    return verdict;
}

// The ordinary headless game, played from the same replay to the pass where the run ended.
json HeadlessStateAt(const GameFolder& folder, int64_t passes) {
    std::remove((folder.path() + "/data.dat").c_str());  // each play starts from an empty save
    const GameRun run = folder.Run("--headless --play run.txt --frames " + std::to_string(passes) +
                                   " --dump-state state.json");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return json::parse(folder.ReadFile("state.json"), nullptr, false);
}

// The recorded game loses its last life on stage 15 (and plays on with a continue, which is no
// part of the run): its score is the high score the game banked by then, as its save records it.
TEST(Verify, TheRecordedGameScoresWhatTheGameItselfRecords) {
    GameFolder folder;
    const Verdict v = VerifyText(folder, RecordedReplay("full-2.txt"));
    ASSERT_EQ(v.run.exitCode, 0) << v.run.out << v.run.err;
    // One line of JSON, and nothing else.
    EXPECT_EQ(v.run.out.find('\n'), v.run.out.size() - 1) << v.run.out;
    EXPECT_EQ(v.line["status"], "verified");
    EXPECT_EQ(v.line["score"], 57400);
    EXPECT_EQ(v.line["stage"], 15);
    EXPECT_EQ(v.line["rules"], 1);
    EXPECT_EQ(v.line["seed"], 2);
    EXPECT_EQ(v.line["reason"], "");
    // Verifying read and wrote no save.
    EXPECT_FALSE(folder.Exists("data.dat"));

    // The run ends on the pass the game over begins.
    const int64_t passes = v.line["passes"].get<int64_t>();
    const json state = HeadlessStateAt(folder, passes);
    EXPECT_EQ(state["scene"], "GameOverEnter");
    EXPECT_EQ(state["saveData"]["hiscore"], 57400);
    EXPECT_EQ(state["saveData"]["furthestStage"], 15);
    EXPECT_NE(HeadlessStateAt(folder, passes - 1)["scene"], "GameOverEnter");
}

// The recorded game with the line at `lineNumber` (1 = the first) replaced.
std::string WithLine(std::string text, int lineNumber, const std::string& replacement) {
    size_t start = 0;
    for (int i = 1; i < lineNumber; ++i) start = text.find('\n', start) + 1;
    const size_t end = text.find('\n', start);
    return text.replace(start, end - start, replacement);
}

TEST(Verify, AChangedInputLineGivesTheScoreTheGameGivesIt) {
    // A step in stage 3 held three passes longer: the bot's later input no longer fits the game,
    // and it ends elsewhere.
    const std::string recorded = RecordedReplay("full-2.txt");
    const std::string text = WithLine(recorded, 1500, "23 1");
    ASSERT_NE(text, recorded);

    GameFolder folder;
    const Verdict v = VerifyText(folder, text);
    ASSERT_EQ(v.run.exitCode, 0) << v.run.out << v.run.err;
    EXPECT_EQ(v.line["status"], "verified");
    EXPECT_NE(v.line["score"], 57400);
    const json state = HeadlessStateAt(folder, v.line["passes"].get<int64_t>());
    EXPECT_TRUE(state["scene"] == "GameOverEnter" || state["scene"] == "EndingEnter")
        << state["scene"];
    EXPECT_EQ(state["saveData"]["hiscore"], v.line["score"]);
    EXPECT_EQ(state["saveData"]["furthestStage"], v.line["stage"]);
}

// F2 takes the game back to the title: that ends it, and the game started after is not counted.
TEST(Verify, F2EndsTheGameAndTheNextGameStartIsNotCounted) {
    // The recorded game until its first stage clear has been banked, F2, then a new game.
    std::istringstream recorded(RecordedReplay("full-2.txt"));
    std::string text, line;
    int64_t passes = 0;
    while (passes < 2000 && std::getline(recorded, line)) {
        text += line + "\n";
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            passes += std::stoll(line);
        }
    }
    text += "1 0 f2\n120 0\n1 10\n3000 0\n";

    GameFolder folder;
    const Verdict v = VerifyText(folder, text);
    ASSERT_EQ(v.run.exitCode, 0) << v.run.out << v.run.err;
    EXPECT_EQ(v.line["passes"], passes + 1);
    const json state = HeadlessStateAt(folder, passes + 1);
    EXPECT_EQ(state["scene"], "TitleEnter");
    EXPECT_GT(state["saveData"]["hiscore"], 0);
    EXPECT_EQ(v.line["score"], state["saveData"]["hiscore"]);
    EXPECT_EQ(v.line["stage"], 1);  // stage 1 is cleared, stage 2 not yet begun
}

// A kept run of a session's later game names it: the games before it are played (they shape the
// chance and the save) and the named one is judged, with its own score, never the high score the
// save carries from an earlier game.
TEST(Verify, TheGameTheReplayNamesIsJudged) {
    std::istringstream recorded(RecordedReplay("full-2.txt"));
    std::string text, line;
    int64_t passes = 0;
    while (passes < 2000 && std::getline(recorded, line)) {
        text += line + (line.rfind("seed ", 0) == 0 ? "\ngame 2\n" : "\n");
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            passes += std::stoll(line);
        }
    }
    ASSERT_NE(text.find("game 2"), std::string::npos);
    const std::string secondGame = "1 0 f2\n120 0\n1 10\n400 0\n";
    GameFolder folder;
    const Verdict v = VerifyText(folder, text + secondGame);
    ASSERT_EQ(v.run.exitCode, 0) << v.run.out << v.run.err;
    const int64_t all = passes + 1 + 120 + 1 + 400;
    EXPECT_EQ(v.line["passes"], all);
    const json state = HeadlessStateAt(folder, all);
    EXPECT_GT(state["saveData"]["hiscore"], 0);  // banked by the first game
    EXPECT_EQ(v.line["score"], 0);
    EXPECT_EQ(v.line["stage"], 1);

    const std::string third = text;
    const Verdict missing =
        VerifyText(folder, third.substr(0, third.find("game 2")) + "game 3\n" +
                               third.substr(third.find("game 2") + 7) + secondGame);
    EXPECT_EQ(missing.run.exitCode, 4);
    EXPECT_EQ(missing.line["reason"], "the replay never starts its game 3");
}

TEST(Verify, RunsThatCannotBeJudgedAreRejectedSayingWhy) {
    const std::string start = "zq-replay 1\nseed 1\n";
    // Past the title's fade-in, GAME START, then past the stage's opening: button 1 pauses play.
    const std::string intoPlay =
        "120 0\n1 10\n"
        "600 0\n";
    struct Case {
        std::string text;
        std::string reason;  // the start of the reason, or the whole of it
    };
    const Case cases[] = {
        {"hello\n", "line 1: expected \"zq-replay 1\""},
        {start + "rules 999\n60 0\n",
         "the run was recorded under rules 999 and needs them; "
         "this verifier plays rules " +
             std::to_string(base::RulesVersion)},
        {start + "600 0\n", "the replay never starts a game"},
        {start + intoPlay + "1 10\n2000000 0\n", "the run is longer than 2000000 passes"},
    };
    for (const Case& c : cases) {
        GameFolder folder;
        const Verdict v = VerifyText(folder, c.text);
        EXPECT_EQ(v.run.exitCode, 4) << c.text.substr(0, 60) << v.run.err;
        EXPECT_EQ(v.line["status"], "rejected") << v.run.out;
        EXPECT_EQ(v.line["reason"], c.reason) << c.text.substr(0, 60);
    }
}

TEST(Verify, AReplayThatCannotBeReadIsNoVerdict) {
    GameFolder folder;
    const GameRun run = folder.Run("--verify missing.txt");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("zq: the replay ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
}

}  // namespace
