/*
 * Tests the stage checks by writing small maps as legend rows, parsing them into a grid, reading
 * their contents and comparing each check's findings as formatted "map: ..." strings. The checks
 * covered are the player and goal marks, the task pool size, and whether the player or any enemy
 * can leave the walled area. ElementsAre fixes both the number and the order of findings, so each
 * case expects one finding or none unless it lists more.
 */
#include "stage_rules.h"

#include <gtest/gtest.h>

#include "test_maps.h"
#include "world/tile_rules.h"

namespace stages {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Runs only the enclosure check, so mark or task pool problems in these maps never show up.
std::vector<std::string> EnclosureOf(const std::vector<std::string>& rows) {
    return Messages(CheckEnclosure(ReadContents(GridOf(rows))));
}

TEST(CheckMarks, ExactlyOnePlayerAndAGoal) {
    TileGrid grid = GridOf({"#####", "#P.G#", "#####"});
    EXPECT_THAT(CheckMarks(ReadContents(grid)), IsEmpty());

    // Turning the floor at (2,1) into a second player and the goal at (3,1) into floor gives two
    // findings, reported in that order.
    grid.At(2, 1) = Tile::Player;
    grid.At(3, 1) = Tile::Floor;
    EXPECT_THAT(
        Messages(CheckMarks(ReadContents(grid))),
        ElementsAre("map: column 2, row 1: another player start (there must be exactly one)",
                    "map: no goal"));
    grid.At(1, 1) = grid.At(2, 1) = Tile::Floor;
    EXPECT_THAT(Messages(CheckMarks(ReadContents(grid))),
                ElementsAre("map: no player start", "map: no goal"));
}

// Player, goal and the 59 collectibles in columns 3 to 61 make 61 actors, which need 2 × 61 + 5 =
// 127 tasks and fit. One enemy more makes 62 actors and 129 tasks, which do not fit.
TEST(CheckTaskPool, SixtyOneActorsFitAndSixtyTwoDoNot) {
    // Player and goal, then collectibles: 2 tasks each plus the 5 the stage always runs.
    TileGrid grid(64, 3, Tile::Wall1);
    grid.At(1, 1) = Tile::Player;
    grid.At(2, 1) = Tile::Goal;
    for (int c = 3; c < 62; ++c) grid.At(c, 1) = Tile::Collectible;
    EXPECT_EQ(ReadContents(grid).ActorCount(), 61);
    EXPECT_THAT(CheckTaskPool(ReadContents(grid)), IsEmpty());

    grid.At(62, 1) = Tile::EnemyMarks[6];
    EXPECT_THAT(Messages(CheckTaskPool(ReadContents(grid))),
                ElementsAre(HasSubstr("62 actors need 129 tasks")));

    // Extra goal marks spawn nothing.
    grid.At(62, 1) = Tile::Goal;
    EXPECT_THAT(CheckTaskPool(ReadContents(grid)), IsEmpty());
}

// The ring of empty tiles lies outside the walls, where nobody can reach it, so it causes no
// finding.
TEST(CheckEnclosure, AClosedMazePasses) {
    EXPECT_THAT(EnclosureOf({
                    "---------",
                    "-#######-",
                    "-#P.1.G#-",
                    "-#.#3..#-",
                    "-#######-",
                    "---------",
                }),
                IsEmpty());
}

// The floor at column 4 lies on the map's border, and the player can walk to it.
TEST(CheckEnclosure, APlayerThatCanWalkToTheEdge) {
    EXPECT_THAT(EnclosureOf({
                    "#####",
                    "#P.G.",
                    "#####",
                }),
                ElementsAre("map: column 4, row 1: the player can reach the map's edge"));
    // A gap nobody can reach is harmless.
    EXPECT_THAT(EnclosureOf({
                    "######",
                    "#P.G#.",
                    "######",
                }),
                IsEmpty());
}

// The hazard kills the player who steps on it, but that step still counts as reaching the edge.
TEST(CheckEnclosure, AHazardOnTheEdgeIsStillReachedByAStepThatKills) {
    EXPECT_THAT(EnclosureOf({
                    "#####",
                    "#P.G^",
                    "#####",
                }),
                ElementsAre("map: column 4, row 1: the player can reach the map's edge"));
}

// The block blocks the player until the pickaxe at (2,1) is picked up, and then it counts as a way
// out.
TEST(CheckEnclosure, ABlockInTheOuterWallMattersOnlyWithAPickaxe) {
    const std::vector<std::string> noPickaxe = {
        "#####",
        "#P.GB",
        "#####",
    };
    EXPECT_THAT(EnclosureOf(noPickaxe), IsEmpty());
    EXPECT_THAT(EnclosureOf({
                    "#####",
                    "#PkGB",
                    "#####",
                }),
                ElementsAre("map: column 4, row 1: the player can reach the map's edge"));
}

// Enemy 1 reaches the empty tile at (5,2) from the lower corridor. Only that finding appears, even
// though the floor above it at (5,1) is enclosed.
TEST(CheckEnclosure, EnemiesTakeTheEmptyTileForFloor) {
    EXPECT_THAT(EnclosureOf({
                    "#######",
                    "#P.G#.#",
                    "#####-#",
                    "#...1.#",
                    "#######",
                }),
                ElementsAre("map: column 5, row 2: an enemy can walk onto this empty tile"));
}

TEST(CheckEnclosure, AnEnemyThatCanWalkToTheEdge) {
    EXPECT_THAT(EnclosureOf({
                    "#######",
                    "#P.G#.#",
                    "#####.#",
                    "#..7...",
                    "#######",
                }),
                ElementsAre("map: column 6, row 3: an enemy can reach the map's edge"));
}

// The kind 6 case has floor on both sides in its row, but the finding still names the wall above
// it at (6,0).
TEST(CheckEnclosure, BounceEnemiesNeedRoomAlongTheirLine) {
    // Kind 3 walks across and has room; kind 4 walks up and down and has none.
    EXPECT_THAT(EnclosureOf({"#######", "#P.G3.#", "#######"}), IsEmpty());
    EXPECT_THAT(EnclosureOf({"#######", "#P.G4.#", "#######"}),
                ElementsAre(HasSubstr("column 4, row 1: enemy of kind 4 has no room to turn and "
                                      "walks into the wall at (4,0)")));
    EXPECT_THAT(EnclosureOf({"#########", "#P.G#.6.#", "#########"}),
                ElementsAre(HasSubstr("column 6, row 1: enemy of kind 6 has no room to turn and "
                                      "walks into the wall at (6,0)")));
}

// In the second map the line ends on an empty tile at the border, and it is reported as reaching
// the edge, not as an empty tile finding.
TEST(CheckEnclosure, ABounceLineThatRunsOffTheMap) {
    EXPECT_THAT(EnclosureOf({"#######", "#P.G###", "#######", "#5.....", "#######"}),
                ElementsAre("map: column 6, row 3: an enemy can reach the map's edge"));
    EXPECT_THAT(EnclosureOf({"#####", "#P.G#", "#5..-", "#####"}),
                ElementsAre("map: column 4, row 2: an enemy can reach the map's edge"));
}

// Blocks count as walls for enemies, and this map has no pickaxe.
TEST(CheckEnclosure, AWandererWalledInWouldNeverChooseAWay) {
    EXPECT_THAT(EnclosureOf({"#######", "#P.G#1#", "#######"}),
                ElementsAre(HasSubstr("column 5, row 1: enemy of kind 1 is walled in")));
    // Blocks shut it in just as well, until the player breaks one.
    EXPECT_THAT(EnclosureOf({"#######", "#P.GB2#", "#####B#", "#######"}),
                ElementsAre(HasSubstr("enemy of kind 2 is walled in")));
}

}  // namespace
}  // namespace stages
