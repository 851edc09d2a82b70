/*
 * Checks the text replay format: a version header, a seed line, and step lines of a count, a hex
 * pad mask and optional esc and f2 flags. Comments, blank lines and CRLF line ends are accepted,
 * and formatting then parsing must give the same text. Every rejection must name its line.
 */
#include "platform/replay.h"

#include <gtest/gtest.h>

namespace {

TEST(Replay, ParsesStepsCommentsAndBlankLines) {
    plat::Replay r;
    std::string error;
    // The pad masks "0x14" and "1F" are both read as hex; "120 0" is 120 passes with nothing held.
    ASSERT_TRUE(plat::ParseReplay("zq-replay 1\r\n# a comment\nseed 77\n\n120 0\n10 0x14 f2\n1 1F esc f2\n",
                                  &r, &error))
        << error;
    EXPECT_EQ(r.seed, 77u);
    ASSERT_EQ(r.steps.size(), 3u);
    EXPECT_EQ(r.steps[0].count, 120u);
    EXPECT_EQ(r.steps[1].pad, 0x14u);
    EXPECT_TRUE(r.steps[1].f2);
    EXPECT_FALSE(r.steps[1].escape);
    EXPECT_EQ(r.steps[2].pad, 0x1Fu);
    EXPECT_TRUE(r.steps[2].escape && r.steps[2].f2);
    // Formatting gives text that parses to the same replay.
    plat::Replay again;
    ASSERT_TRUE(plat::ParseReplay(plat::FormatReplay(r), &again, &error)) << error;
    EXPECT_EQ(plat::FormatReplay(again), plat::FormatReplay(r));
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
    };
    for (const Case& c : cases) {
        plat::Replay r;
        std::string error;
        EXPECT_FALSE(plat::ParseReplay(c.text, &r, &error)) << c.text;
        // rfind with position 0 only matches at the start, so this checks the error begins with
        // the line name.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.text << " -> " << error;
    }
}

}  // namespace
