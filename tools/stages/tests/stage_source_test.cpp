/*
 * Tests ParseStageSource, which turns stage text into a title and a tile grid, or returns false
 * with a 1-based line number and a reason. Lines starting with ';' are comments, "title" must come
 * first, "tile" lines add characters to the legend, and "map" starts the grid rows. The standard
 * legend is checked value by value against the tile rule predicates.
 */
#include "stage_source.h"

#include <gtest/gtest.h>

#include "world/tile_rules.h"

namespace stages {
namespace {

// The title loses its surrounding spaces and the trailing "\r". Tile values may be hex (0x1A is
// 26) or decimal, and a blank line after the last row ends the map without an error.
TEST(StageSource, ReadsTitleLegendAndGrid) {
    const char* text =
        "; a comment\n"
        "title  The Test Room \r\n"
        "tile a 0x1A\n"
        "tile b 17\n"
        "map\n"
        "#####\n"
        "#P*a#\n"
        "#Gkb#\n"
        "#####\n"
        "\n";
    StageSource stage;
    SourceError error;
    ASSERT_TRUE(ParseStageSource(text, &stage, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(stage.title, "The Test Room");
    ASSERT_EQ(stage.grid.width, 5);
    ASSERT_EQ(stage.grid.height, 4);
    EXPECT_EQ(stage.grid.At(1, 1), Tile::Player);
    EXPECT_EQ(stage.grid.At(2, 1), Tile::Collectible);
    EXPECT_EQ(stage.grid.At(3, 1), 0x1A);
    EXPECT_EQ(stage.grid.At(1, 2), Tile::Goal);
    EXPECT_EQ(stage.grid.At(2, 2), Tile::Pickaxe);
    EXPECT_EQ(stage.grid.At(3, 2), 17);
    EXPECT_EQ(stage.grid.At(0, 0), Tile::Wall1);
}

TEST(StageSource, EveryStandardCharacterHasItsValue) {
    const std::map<char, uint8_t>& legend = StandardLegend();
    EXPECT_EQ(legend.at('-'), 0);
    EXPECT_EQ(legend.at('%'), 2);
    EXPECT_EQ(legend.at('^'), 6);
    EXPECT_EQ(legend.at('~'), 7);
    EXPECT_EQ(legend.at('B'), 66);
    EXPECT_EQ(legend.at('t'), 54);
    EXPECT_EQ(legend.at('T'), 55);
    const char kinds[] = "1234567";
    for (int k = 0; k < 7; ++k) EXPECT_EQ(EnemyKindOfMark(legend.at(kinds[k])), k + 1);
    // A standard value from 0x08 to 0x15 must fail all four tests, and any other value must pass
    // at least one, so a decoration is never a spawn, an obstacle, a hazard or floor (3).
    for (const auto& [c, v] : legend) {
        bool decoration = v >= 0x08 && v <= 0x15;
        EXPECT_EQ(decoration, !IsSpawnMark(v) && !PlayerBlockedBy(v) && !IsHazard(v) && v != 3)
            << "'" << c << "'";
    }
}

// One failing source text, the line the error must name, and a substring its message must contain.
struct BadSource {
    const char* text;
    int line;
    const char* message;
};

class BadSourceTest : public testing::TestWithParam<BadSource> {};

TEST_P(BadSourceTest, StopsWithLineAndReason) {
    StageSource stage;
    SourceError error;
    EXPECT_FALSE(ParseStageSource(GetParam().text, &stage, &error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
}

// Comment lines count toward line numbers. Errors that concern the whole grid, such as a missing
// player or an empty grid, name the "map" line.
INSTANTIATE_TEST_SUITE_P(
    Source, BadSourceTest,
    testing::Values(
        BadSource{"title x\nmap\n####\n#P.#\n#..\n####\n", 5, "row is 3 tiles wide"},
        BadSource{"title x\nmap\n####\n#P?#\n####\n", 4, "unknown tile character '?' in column 3"},
        BadSource{"title x\nmap\n####\n#..#\n####\n", 2, "no player start"},
        BadSource{"title x\nmap\n####\n#PP#\n####\n", 4, "second player start"},
        BadSource{"title x\n; note\nmap\n####\n\n#P.#\n", 5, "blank line inside the map"},
        BadSource{"title x\n", 1, "no 'map' line"},
        BadSource{"map\n#P#\n", 1, "title line must come before"},
        BadSource{"title x\ntitle y\n", 2, "second title"},
        BadSource{"title x\ntile # 5\n", 2, "already in the legend"},
        BadSource{"title x\ntile q 256\n", 2, "not a number from 0 to 255"},
        BadSource{"title x\ntile q\n", 2, "expected: tile"},
        BadSource{"title x\nsize 3\n", 2, "unknown line 'size'"},
        BadSource{"title x\nmap\n", 2, "grid is empty"}));

}  // namespace
}  // namespace stages
