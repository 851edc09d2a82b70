#include "clear_search.h"

#include <gtest/gtest.h>

#include "route_estimate.h"
#include "test_maps.h"

namespace stages {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::vector<std::string> ClearOf(const std::vector<std::string>& rows) {
    return Messages(CheckClearable(ReadContents(GridOf(rows))));
}

TEST(CheckClearable, EveryCollectibleAndTheGoalInReach) {
    EXPECT_THAT(ClearOf({
                    "#########",
                    "#P.*#..G#",
                    "#.#.#.#.#",
                    "#*#...#*#",
                    "#########",
                }),
                IsEmpty());
}

TEST(CheckClearable, ACollectibleOrGoalShutAway) {
    EXPECT_THAT(ClearOf({
                    "#########",
                    "#P.*#.*.#",
                    "#...#G..#",
                    "#########",
                }),
                ElementsAre("map: column 6, row 1: collectible cannot be reached",
                            "map: column 5, row 2: goal cannot be reached"));
}

TEST(CheckClearable, HazardsAcrossTheWayAreWalls) {
    EXPECT_THAT(ClearOf({
                    "#######",
                    "#P.^.G#",
                    "#######",
                }),
                ElementsAre("map: column 5, row 1: goal cannot be reached"));
    // A hazard beside the way is only scenery.
    EXPECT_THAT(ClearOf({
                    "#######",
                    "#P...G#",
                    "#^^^^^#",
                    "#######",
                }),
                IsEmpty());
}

TEST(CheckClearable, ABlockNeedsAPickaxeTakenBeforeIt) {
    EXPECT_THAT(ClearOf({"#######", "#PkB*G#", "#######"}), IsEmpty());
    EXPECT_THAT(ClearOf({"#######", "#P.B*G#", "#######"}),
                ElementsAre("map: column 4, row 1: collectible cannot be reached",
                            "map: column 5, row 1: goal cannot be reached"));
    // The pickaxe behind the block cannot open it.
    EXPECT_THAT(ClearOf({"#######", "#P.BkG#", "#######"}),
                ElementsAre("map: column 5, row 1: goal cannot be reached"));
}

TEST(CheckClearable, OnePickaxeForTwoBlocksThatHideACollectibleAndTheGoal) {
    // Either block can go, not both: the closest state takes the collectible and misses the goal.
    EXPECT_THAT(ClearOf({
                    "#########",
                    "#*B.PkBG#",
                    "#########",
                }),
                ElementsAre("map: column 7, row 1: goal cannot be reached together with everything "
                            "else: the stage has only 1 pickaxe(s) for its blocks"));
}

TEST(CheckClearable, TheSearchTriesEveryBlockNotOnlyTheNearest) {
    // One pickaxe; the block next to the start leads nowhere, the far one to the goal.
    ClearSearch search = SearchClear(ReadContents(GridOf({
        "############",
        "#.BPk...B*G#",
        "############",
    })));
    ASSERT_TRUE(search.cleared);
    EXPECT_THAT(search.breakOrder, ElementsAre(TilePos{8, 1}));
}

TEST(CheckClearable, APickaxeBehindABlockOpensTheNextOne) {
    ClearSearch search = SearchClear(ReadContents(GridOf({
        "###########",
        "#PkBkB*B.G#",
        "###########",
    })));
    EXPECT_FALSE(search.cleared);  // three blocks, two pickaxes
    EXPECT_TRUE(search.collectibleEverTaken[0]);

    search = SearchClear(ReadContents(GridOf({
        "###########",
        "#PkBkB*kBG#",
        "###########",
    })));
    ASSERT_TRUE(search.cleared);
    EXPECT_THAT(search.breakOrder, ElementsAre(TilePos{3, 1}, TilePos{5, 1}, TilePos{8, 1}));
}

TEST(CheckClearable, TheSearchGivesUpAtItsLimit) {
    TileGrid grid = GridOf({
        "###########",
        "#PkkkkkkkG#",
        "#BBBBBBBBB#",
        "#B*B*B*B*B#",
        "###########",
    });
    std::vector<Finding> findings = CheckClearable(ReadContents(grid), 5);
    EXPECT_THAT(Messages(findings), ElementsAre(HasSubstr("gave up")));
    EXPECT_THAT(CheckClearable(ReadContents(grid)), IsEmpty());
}

TEST(EstimateRoute, CountsHalfTileSteps) {
    StageContents stage = ReadContents(GridOf({"#########", "#P..*..G#", "#########"}));
    EXPECT_EQ(EstimateRoute(stage, {}), 12);

    // The pickaxe two tiles back is taken by touch half a tile before its own tile: 3 half-steps
    // there, 3 back to face the block, then 8 to the goal.
    stage = ReadContents(GridOf({"#########", "#k.PB*.G#", "#########"}));
    ClearSearch search = SearchClear(stage);
    ASSERT_TRUE(search.cleared);
    EXPECT_EQ(EstimateRoute(stage, search.breakOrder), 3 + 3 + 8);
    EXPECT_EQ(EstimateRoute(stage, {}), -1);
}

}  // namespace
}  // namespace stages
