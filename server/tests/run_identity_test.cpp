// A run's identity: the copies a downloader could make of a run are the same run; a different
// input is a different run.
#include "run_identity.h"

#include <gtest/gtest.h>

namespace {

// The reference run: seed 77, rules 1, and steps of 120, 30 and 5 passes, so the game lasts 155
// passes in all.
const std::string Original = "zq-replay 1\nseed 77\nrules 1\n120 0\n30 14\n5 0 f2\n";

// On a parse failure the test is marked failed with the text, and an empty replay is returned so
// the loop goes on to the other cases.
plat::Replay Parsed(const std::string& text) {
    const auto parsed = plat::ParseReplay(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : plat::Replay{};
}

// Each copy changes only how the run is written (comments, line endings, whitespace, hex masks, a
// default rules line, one step split into two with the same input), so each must reduce to the
// original's identity.
TEST(RunIdentity, CopiesOfARunAreTheSameRun) {
    const std::string original = scores::SubmittedIdentity(Parsed(Original));
    const struct {
        const char* what;
        std::string text;
    } copies[] = {
        {"a comment",
         "zq-replay 1\n# sent by someone else\nseed 77\nrules 1\n120 0\n30 14\n5 0 f2\n"},
        {"CRLF endings", "zq-replay 1\r\nseed 77\r\nrules 1\r\n120 0\r\n30 14\r\n5 0 f2\r\n"},
        {"no trailing newline", "zq-replay 1\nseed 77\nrules 1\n120 0\n30 14\n5 0 f2"},
        {"a trailing blank line", Original + "\n"},
        {"a step split in two", "zq-replay 1\nseed 77\nrules 1\n100 0\n20 0\n30 14\n5 0 f2\n"},
        {"the mask written 0x", "zq-replay 1\nseed 77\nrules 1\n120 0x0\n30 0x14\n5 0 f2\n"},
        {"no rules line (rules 1)", "zq-replay 1\nseed 77\n120 0\n30 14\n5 0 f2\n"},
        {"spaces and tabs", "zq-replay 1\nseed 77\nrules 1\n120\t0\n  30 14  \n5 0 f2\n"},
    };
    for (const auto& copy : copies) {
        EXPECT_EQ(scores::SubmittedIdentity(Parsed(copy.text)), original) << copy.what;
    }
}

// Each case changes what the game would play: seed, rules, game, starting save, a pass count, a
// key, or an extra step.
TEST(RunIdentity, ADifferentInputIsAnotherRun) {
    const std::string original = scores::SubmittedIdentity(Parsed(Original));
    const struct {
        const char* what;
        std::string text;
    } others[] = {
        {"another seed", "zq-replay 1\nseed 78\nrules 1\n120 0\n30 14\n5 0 f2\n"},
        {"other rules", "zq-replay 1\nseed 77\nrules 2\n120 0\n30 14\n5 0 f2\n"},
        {"another game", "zq-replay 1\nseed 77\nrules 1\ngame 2\n120 0\n30 14\n5 0 f2\n"},
        {"a starting save", "zq-replay 1\nseed 77\nrules 1\nsave 3 100\n120 0\n30 14\n5 0 f2\n"},
        {"one pass longer", "zq-replay 1\nseed 77\nrules 1\n121 0\n30 14\n5 0 f2\n"},
        {"another key", "zq-replay 1\nseed 77\nrules 1\n120 0\n30 14\n5 0 esc\n"},
        {"a step added", Original + "10 0\n"},
    };
    for (const auto& other : others) {
        EXPECT_NE(scores::SubmittedIdentity(Parsed(other.text)), original) << other.what;
    }
}

TEST(RunIdentity, InputAfterTheJudgedGameIsNoPartOfTheRun) {
    const plat::Replay original = Parsed(Original);
    const plat::Replay longer = Parsed(Original + "400 8\n1 0 esc\n");
    // The game ended on pass 155, the last of the original's steps.
    EXPECT_EQ(scores::JudgedIdentity(longer, 155), scores::JudgedIdentity(original, 155));
    // The submitted identity still counts the trailing steps, so the longer replay is a different
    // submission even though the judged game is the same.
    EXPECT_NE(scores::SubmittedIdentity(longer), scores::SubmittedIdentity(original));
    // Cut inside a step: the cut step counts only the passes played.
    EXPECT_EQ(scores::JudgedIdentity(original, 130),
              scores::JudgedIdentity(Parsed("zq-replay 1\nseed 77\n120 0\n10 14\n"), 200));
    // At 130 passes the judged part is the 120-pass step plus 10 passes of the 30-pass step,
    // matching the two-step replay judged past its end; one more pass changes it.
    EXPECT_NE(scores::JudgedIdentity(original, 130), scores::JudgedIdentity(original, 131));
    // The whole run played: the judged identity is the submitted one.
    EXPECT_EQ(scores::JudgedIdentity(original, 155), scores::SubmittedIdentity(original));
}

TEST(RunIdentity, TheNormalFormMergesStepsAndCountsInSixtyFourBits) {
    const std::string big = "zq-replay 1\nseed 1\n4294967295 0\n4294967295 0\n";
    // Two adjacent steps with the same mask merge: 4294967295 + 4294967295 = 8589934590, which
    // fits only in 64 bits; the normal form also writes the default rules, game and save lines.
    EXPECT_EQ(scores::NormalisedRun(Parsed(big), std::nullopt),
              "seed 1\nrules 1\ngame 1\nnosave\n8589934590 0\n");
}

}  // namespace
