/*
 * Tests for a replay text format, checked through plat::ParseReplay and plat::FormatReplay. A
 * replay starts with a "zq-replay 1" header and a seed line, then optional rules, game and save
 * lines, then steps of a count, a hexadecimal pad mask and optional esc or f2 keys. ParseReplay
 * returns a base::Result whose error text begins "line N:", and FormatReplay writes text that
 * parses back to the same replay. The tests cover round trips, defaults, header order, line
 * endings and how errors quote bad input.
 */
#include "base/replay.h"

#include <gtest/gtest.h>

namespace {

TEST(Replay, ParsesStepsCommentsAndBlankLines) {
    // CRLF and LF endings mix freely here, and the comment and blank line add no steps, so three
    // steps result; both "0x14" and "1F" read as hexadecimal.
    base::Result<plat::Replay> parsed = plat::ParseReplay(
        "zq-replay 1\r\n# a comment\nseed 77\n\n120 0\n10 0x14 f2\n1 1F esc f2\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const plat::Replay& r = *parsed;
    EXPECT_EQ(r.seed, 77u);
    ASSERT_EQ(r.steps.size(), 3u);
    EXPECT_EQ(r.steps[0].count, 120u);
    EXPECT_EQ(r.steps[1].pad, 0x14u);
    EXPECT_TRUE(r.steps[1].f2);
    EXPECT_FALSE(r.steps[1].escape);
    EXPECT_EQ(r.steps[2].pad, 0x1Fu);
    EXPECT_TRUE(r.steps[2].escape && r.steps[2].f2);
    // Formatting gives text that parses to the same replay.
    base::Result<plat::Replay> again = plat::ParseReplay(plat::FormatReplay(r));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(plat::FormatReplay(*again), plat::FormatReplay(r));
}

// The rules a replay was recorded under follow its seed; a replay from before they were named
// reads as the first rules.
TEST(Replay, NamesTheRulesItWasRecordedUnder) {
    base::Result<plat::Replay> r =
        plat::ParseReplay("zq-replay 1\nseed 3\n# made by hand\nrules 7\n4 1\n");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->rules, 7);
    ASSERT_EQ(r->steps.size(), 1u);
    // The hand-written comment is not kept, so the formatted text is the parsed lines alone.
    EXPECT_EQ(plat::FormatReplay(*r), "zq-replay 1\nseed 3\nrules 7\n4 1\n");

    r = plat::ParseReplay("zq-replay 1\nseed 3\n4 1\n");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->rules, 1);
    EXPECT_EQ(r->steps.size(), 1u);
    // With no rules or game line, both read as 1.
    EXPECT_EQ(r->game, 1);
}

// A kept run names the game of its session it is, in either order with the rules; the first game
// is the one a replay without the line names, and its text has no such line.
TEST(Replay, NamesTheGameOfItsSession) {
    base::Result<plat::Replay> r = plat::ParseReplay("zq-replay 1\nseed 3\ngame 4\nrules 1\n4 1\n");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->game, 4);
    // The rules line is written before the game line whatever order they were read in.
    EXPECT_EQ(plat::FormatReplay(*r), "zq-replay 1\nseed 3\nrules 1\ngame 4\n4 1\n");
    r->game = 1;
    // Game 1 is the default, so its line is left out.
    EXPECT_EQ(plat::FormatReplay(*r), "zq-replay 1\nseed 3\nrules 1\n4 1\n");

    // The save line takes the furthest stage and then the hiscore, and it is formatted after the
    // rules line.
    r = plat::ParseReplay("zq-replay 1\nseed 3\nsave 4 99999\n4 1\n");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->hasStartingSave);
    EXPECT_EQ(r->startFurthestStage, 4);
    EXPECT_EQ(r->startHiscore, 99999);
    EXPECT_EQ(plat::FormatReplay(*r), "zq-replay 1\nseed 3\nrules 1\nsave 4 99999\n4 1\n");
}

TEST(Replay, RejectsBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"", "line 0"},
        {"zq-replay 2\nseed 1\n", "line 1"},
        {"zq-replay 1\nseed x\n", "line 2"},
        {"zq-replay 1\n", "line 1"},
        {"zq-replay 1\nseed 1\n5\n", "line 3"},
        {"zq-replay 1\nseed 1\n0 0\n", "line 3"},
        {"zq-replay 1\nseed 1\n1 0\n2 zz\n", "line 4"},
        {"zq-replay 1\nseed 1\n2 0 esc esc\n", "line 3"},
        {"zq-replay 1\nseed 1\n2 0 jump\n", "line 3"},
        {"zq-replay 1\nseed 1\n2 100000000\n", "line 3"},
        {"zq-replay 1\nseed 1\n99999999999 0\n", "line 3"},
        {"zq-replay 1\nseed 1\nrules 0\n", "line 3"},
        {"zq-replay 1\nseed 1\nrules -2\n", "line 3"},
        {"zq-replay 1\nseed 1\nrules 2147483648\n", "line 3"},
        {"zq-replay 1\nseed 1\nrules\n", "line 3"},
        {"zq-replay 1\nseed 1\nrules 1 2\n", "line 3"},
        {"zq-replay 1\nseed 1\n# rules follow the seed\n1 0\nrules 1\n", "line 5"},
        {"zq-replay 1\nseed 1\ngame 0\n", "line 3"},
        {"zq-replay 1\nseed 1\ngame two\n", "line 3"},
        {"zq-replay 1\nseed 1\ngame 2\ngame 2\n", "line 4"},
        {"zq-replay 1\nseed 1\n1 0\ngame 2\n", "line 4"},
        {"zq-replay 1\nseed 1\nsave 1\n", "line 3"},
        {"zq-replay 1\nseed 1\nsave 1 x\n", "line 3"},
    };
    for (const Case& c : cases) {
        base::Result<plat::Replay> r = plat::ParseReplay(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        // rfind with start position 0 can only match at the beginning, so this checks that the
        // error starts with the expected line prefix.
        EXPECT_EQ(r.error().rfind(c.line, 0), 0u) << c.text << " -> " << r.error();
    }
}

// What a replay's errors quote: never more than a short, printable piece of the bad word.
TEST(Replay, ErrorsQuoteAShortenedEscapedWord) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string header = "zq-replay 1\nseed 1\n";
    // The ten-million-digit count is quoted as its first 40 digits plus an ellipsis. Control bytes
    // and invalid UTF-8 become \xNN escapes, while the valid é is kept as it is.
    const Case cases[] = {
        {header + std::string(10'000'000, '7') + " 0\n",
         "line 3: bad count \"" + std::string(40, '7') + "…\""},
        {header + "1 \x1B[2J\x07\n", "line 3: bad hexadecimal mask \"\\x1B[2J\\x07\""},
        {header + "1 0 \xFF\xFEjump\n", "line 3: unknown key \"\\xFF\\xFEjump\""},
        {header + "1 0 é\n", "line 3: unknown key \"é\""},
    };
    for (const Case& c : cases) {
        base::Result<plat::Replay> r = plat::ParseReplay(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.expected);
    }
}

TEST(Replay, LinesEndAtLfCrlfOrALoneCr) {
    for (const char* text :
         {"zq-replay 1\nseed 3\n4 1\n5 2\n", "zq-replay 1\r\nseed 3\r\n4 1\r\n5 2\r\n",
          "zq-replay 1\rseed 3\r4 1\r5 2\r", "zq-replay 1\rseed 3\r\n4 1\n5 2"}) {
        base::Result<plat::Replay> r = plat::ParseReplay(text);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->seed, 3u);
        ASSERT_EQ(r->steps.size(), 2u);
        EXPECT_EQ(r->steps[1].count, 5u);
        EXPECT_EQ(r->steps[1].pad, 2u);
    }
    // Line numbers count lone CRs too.
    base::Result<plat::Replay> r = plat::ParseReplay("zq-replay 1\rseed 3\r\r4 x\r");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("line 4:", 0), 0u) << r.error();
}

TEST(Replay, AByteOrderMarkIsNamed) {
    // The byte-order mark gets its own message instead of being reported as a bad header.
    base::Result<plat::Replay> r = plat::ParseReplay("\xEF\xBB\xBFzq-replay 1\nseed 1\n1 0\n");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "line 1: starts with a UTF-8 byte-order mark; save the replay without one");
}

}  // namespace
