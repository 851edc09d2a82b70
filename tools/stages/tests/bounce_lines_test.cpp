/*
 * Tests BounceLineOf, which finds the tiles an enemy walks between the tiles that turn it, and
 * CheckBounceLines, which reports an enemy whose line is the only way to a collectible or the
 * goal. Each map is built from text rows with the standard legend, so the columns and rows in the
 * expected messages are 0-based indices into those strings. Table cases pair a map with the exact
 * messages expected, and an empty list means the map passes. Other tests cover blocks opened by
 * pickaxes, reporting through CheckGrid, and giving up on a very large map.
 */
#include "bounce_lines.h"

#include <gtest/gtest.h>

#include "test_maps.h"
#include "world/tile_rules.h"

namespace stages {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Runs the check on a map given as text rows and keeps only the message strings, so cases can
// compare whole messages.
std::vector<std::string> BounceOf(const std::vector<std::string>& rows) {
    return Messages(CheckBounceLines(ReadContents(GridOf(rows))));
}

TEST(BounceLineOf, RunsBetweenTheTilesThatTurnTheEnemy) {
    TileGrid grid = ReadContents(GridOf({
                                     "########",
                                     "#.B.3..#",
                                     "####.###",
                                     "#...4..#",
                                     "####.###",
                                     "#PG#.###",
                                     "########",
                                 }))
                        .loaded;
    // Kind 3 walks the row. The block at column 2 and the wall at column 7 bound it, giving
    // columns 3 to 6, and its start is index 1 of that list.
    BounceLine across = BounceLineOf(grid, {{4, 1}, 3});
    EXPECT_THAT(across.tiles,
                ElementsAre(TilePos{3, 1}, TilePos{4, 1}, TilePos{5, 1}, TilePos{6, 1}));
    EXPECT_EQ(across.spawn, 1);
    // Kind 4 ignores the side openings of its column.
    BounceLine down = BounceLineOf(grid, {{4, 3}, 4});
    EXPECT_THAT(down.tiles, ElementsAre(TilePos{4, 1}, TilePos{4, 2}, TilePos{4, 3}, TilePos{4, 4},
                                        TilePos{4, 5}));
    EXPECT_EQ(down.spawn, 2);
}

struct BounceCase {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> expected;
};

TEST(CheckBounceLines, OnlyAWayAlongAWholeLineIsCutOff) {
    // Every expected message ends with this text, after the enemy's place and the place it cuts
    // off.
    const std::string cutOff = ": no way there gets past it along its line";
    const BounceCase cases[] = {
        {"the column is the whole line and the only way up",
         {"#####", "#*..#", "###.#", "###4#", "###.#", "#PG.#", "#####"},
         {"map: column 3, row 3: enemy of kind 4 cuts off the collectible at column 1, row 1" +
          cutOff}},
        {"the goal behind a fast enemy that starts at the far end",
         {"#####", "#G.6#", "###.#", "###.#", "###.#", "#P*.#", "#####"},
         {"map: column 3, row 1: enemy of kind 6 cuts off the goal at column 1, row 1" + cutOff}},
        {"a whole row, entered at one end and left at the other",
         {"#######", "#PG####", "#.#####", "#..5..#", "#####.#", "#####*#", "#######"},
         {"map: column 3, row 3: enemy of kind 5 cuts off the collectible at column 5, row 5" +
          cutOff}},
        {"a dead end at the far end of the line from the way in",
         {"#####", "##*##", "##.##", "##.##", "##4##", "#P.G#", "#####"},
         {"map: column 2, row 4: enemy of kind 4 cuts off the collectible at column 2, row 1" +
          cutOff}},
        {"a second way round", {"#####", "#*..#", "#.#.#", "#.#4#", "#.#.#", "#PG.#", "#####"}, {}},
        {"a pocket off the middle of the line, reached along part of it",
         {"#####", "##.##", "##.##", "##.*#", "##4##", "#P.G#", "#####"},
         {}},
        {"the far end of the line, taken while the enemy is away",
         {"#####", "##*##", "##.##", "##..#", "##4##", "#P.G#", "#####"},
         {}},
        {"a row crossed sideways",
         {"#######", "#..*..#", "###.###", "#..3..#", "###.###", "#P.G..#", "#######"},
         {}},
        {"a collectible walled away is the clearing search's to report",
         {"#####", "#*#.#", "###.#", "###4#", "###.#", "#PG.#", "#####"},
         {}},
    };
    // Each case streams its description, so a failed comparison names the map.
    for (const BounceCase& c : cases) {
        EXPECT_EQ(BounceOf(c.rows), c.expected) << c.what;
    }
}

TEST(CheckBounceLines, AllEnemiesAreJudgedTogether) {
    const std::string cutOff = ": no way there gets past it along its line";
    // Each two-way map fails only because both ways are enemy lines; the three-way map passes
    // because its middle column has no enemy.
    const BounceCase cases[] = {
        {"two ways up, each the whole line of a different enemy",
         {"#######", "#..*..#", "#.###.#", "#6###4#", "#.###.#", "#.PG..#", "#######"},
         {"map: column 1, row 3: enemy of kind 6 cuts off the collectible at column 3, row 1" +
              cutOff,
          "map: column 5, row 3: enemy of kind 4 cuts off the collectible at column 3, row 1" +
              cutOff}},
        {"the same with a third way up that no enemy walks",
         {"#######", "#..*..#", "#.#.#.#", "#6#.#4#", "#.#.#.#", "#.PG..#", "#######"},
         {}},
        // Between its two tiles the kind 3 touches the player wherever it is; that place is also
        // the kind 4's ground, which must not hide the other there. Only the one that turns the
        // player back is named.
        {"a two-tile line whose middle another enemy's ground covers",
         {"#######", "###*###", "##43###", "#P.####", "#G.####", "#######"},
         {"map: column 3, row 2: enemy of kind 3 cuts off the collectible at column 3, row 1" +
          cutOff}},
        {"crossing lines, each a place to step aside from the other",
         {"#######", "###*###", "###4###", "#3....#", "###.###", "#P...G#", "#######"},
         {}},
    };
    for (const BounceCase& c : cases) {
        EXPECT_EQ(BounceOf(c.rows), c.expected) << c.what;
    }
}

TEST(CheckBounceLines, BlocksOpenOnlyWithAPickaxeForEach) {
    // The second way round runs through a block; the pickaxe below it opens it.
    EXPECT_THAT(BounceOf({"#####", "#*..#", "#B#.#", "#.#4#", "#k#.#", "#PG.#", "#####"}),
                IsEmpty());
    // The same map without the pickaxe at column 1, row 4 leaves the block shut, so the kind 4's
    // column becomes the only way and is reported.
    EXPECT_THAT(BounceOf({"#####", "#*..#", "#B#.#", "#.#4#", "#.#.#", "#PG.#", "#####"}),
                ElementsAre(HasSubstr("enemy of kind 4 cuts off the collectible at column 1")));
    // A block at the end of the line: once broken, the enemy walks on into the dead end behind
    // it. Without a pickaxe what lies behind is the clearing search's to report.
    EXPECT_THAT(BounceOf({"#####", "#k#*#", "#.#B#", "#.#4#", "#.#.#", "#PG.#", "#####"}),
                ElementsAre("map: column 3, row 3: enemy of kind 4 cuts off the collectible at "
                            "column 3, row 1: no way there gets past it along its line"));
    // Here the block stays shut, so the line ends below it, and the collectible behind it is not
    // this check's concern.
    EXPECT_THAT(BounceOf({"#####", "#.#*#", "#.#B#", "#.#4#", "#.#.#", "#PG.#", "#####"}),
                IsEmpty());
}

// With an empty second argument, CheckGrid's findings still include this check's message.
TEST(CheckBounceLines, TheCheckerReportsIt) {
    StageReport report =
        CheckGrid(GridOf({"#####", "#*..#", "###.#", "###4#", "###.#", "#PG.#", "#####"}), {});
    EXPECT_THAT(Messages(report.findings),
                ElementsAre(HasSubstr("column 3, row 3: enemy of kind 4 cuts off the collectible "
                                      "at column 1, row 1")));
}

TEST(CheckBounceLines, AHugeMapIsGivenUpOn) {
    TileGrid grid(300, 300, Tile::Floor);
    for (int i = 0; i < 300; ++i) {
        grid.At(i, 0) = grid.At(i, 299) = grid.At(0, i) = grid.At(299, i) = Tile::Wall1;
    }
    grid.At(1, 1) = Tile::Player;
    grid.At(2, 1) = Tile::Goal;
    // Kind 3 walks rows, as BounceLineOf shows, so this one line spans the inside of row 5.
    grid.At(5, 5) = Tile::EnemyMarks[2];
    // One long line is followed only where it can touch the player, which a map this size
    // affords; a second beside it multiplies the points of both wherever they meet.
    EXPECT_THAT(Messages(CheckBounceLines(ReadContents(grid))), IsEmpty());
    // A second kind 3 directly below the first puts a long line beside it, which the check gives
    // up on.
    grid.At(5, 6) = Tile::EnemyMarks[2];
    EXPECT_THAT(Messages(CheckBounceLines(ReadContents(grid))),
                ElementsAre(HasSubstr("gave up following the enemy of kind 3 round its line")));
}

}  // namespace
}  // namespace stages
