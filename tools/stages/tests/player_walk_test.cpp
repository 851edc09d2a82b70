/*
 * Tests the player movement model on small text maps, with positions at 320 units per tile. A
 * multiple of 320 lies on a tile, and 480 lies halfway between columns 1 and 2. TileProbe judges
 * the tiles ahead in a direction, CentreTiles lists the tiles under a position, and the box
 * helpers test touching. ExploreWalk records, for each half-tile point, whether the player reaches
 * it alive and in how many half-steps.
 */
#include "player_walk.h"

#include <gtest/gtest.h>

#include "test_maps.h"
#include "world/tile_rules.h"

namespace stages {
namespace {

struct ProbeCase {
    int x, y, direction;
    ProbeResult expected;
    const char* what;
};

TEST(TileProbe, LooksAtTheTilesAheadOfTheCentreLine) {
    TileGrid grid = GridOf({
        "#####",
        "#P..#",
        "#.#B#",
        "#...#",
        "#####",
    });
    // As the cases use them, the directions are 0 down, 1 right, 2 up and 3 left, and 800 is
    // halfway between columns 2 and 3.
    const ProbeCase cases[] = {
        {320, 320, 0, ProbeResult::Free, "on a tile, floor below"},
        {320, 320, 2, ProbeResult::Blocked, "on a tile, wall above"},
        {640, 320, 0, ProbeResult::Blocked, "on a tile, wall below"},
        {960, 320, 0, ProbeResult::Breakable, "on a tile, block below"},
        {480, 320, 0, ProbeResult::Blocked, "between a floor and a wall below"},
        {800, 320, 0, ProbeResult::Breakable, "between a wall and a block below: the block wins"},
        {480, 320, 1, ProbeResult::Free, "halfway across, probing the tile it half stands on"},
        {960, 320, 1, ProbeResult::Blocked, "on a tile, wall to the right"},
        {320, 480, 1, ProbeResult::Blocked, "between rows, one of the tiles to the right a wall"},
        {320, 480, 3, ProbeResult::Blocked, "between rows, walls to the left"},
        {320, 640, 2, ProbeResult::Free, "on a tile, floor above"},
    };
    for (const ProbeCase& c : cases) {
        EXPECT_EQ(TileProbe(grid, c.x, c.y, c.direction), c.expected) << c.what;
    }
}

TEST(TileProbe, TheOutsideOfTheMapIsBlocked) {
    TileGrid grid(2, 2, Tile::Floor);
    // From column 1 of a 2-wide map, the tile to the right lies outside.
    EXPECT_EQ(TileProbe(grid, 320, 0, 1), ProbeResult::Blocked);
    EXPECT_EQ(TileProbe(grid, 0, 320, 0), ProbeResult::Blocked);
}

TEST(CentreTiles, OneTwoOrFourTilesUnderTheCentre) {
    TilePos tiles[4];
    ASSERT_EQ(CentreTiles(320, 640, tiles), 1);
    EXPECT_EQ(tiles[0], (TilePos{1, 2}));
    ASSERT_EQ(CentreTiles(480, 640, tiles), 2);
    EXPECT_EQ(tiles[1], (TilePos{2, 2}));
    ASSERT_EQ(CentreTiles(480, 480, tiles), 4);
    EXPECT_EQ(tiles[3], (TilePos{2, 2}));
    // Partway through a step the centre stays inside the tile it left.
    ASSERT_EQ(CentreTiles(336, 320, tiles), 1);
    EXPECT_EQ(tiles[0], (TilePos{1, 1}));
}

TEST(HitBoxes, TouchAtTheGameDistances) {
    Box player = PlayerBoxAt(1000, 1000);
    // An item 200 units away on both axes still touches; at 201 along one axis it does not.
    EXPECT_TRUE(BoxesTouch(player, ItemBoxAt(1200, 800)));
    EXPECT_FALSE(BoxesTouch(player, ItemBoxAt(1201, 1000)));
    // The goal touches at 150 on both axes but not at 160 vertically.
    EXPECT_TRUE(BoxesTouch(player, GoalBoxAt(850, 1150)));
    EXPECT_FALSE(BoxesTouch(player, GoalBoxAt(1000, 1160)));
}

TEST(ExploreWalk, HazardsUnderTheCentreStopThePlayerButBesideItDoNot) {
    TileGrid grid = GridOf({
        "#######",
        "#P..^.#",
        "#^^^^^#",
        "#######",
    });
    // Reach coordinates are half tiles, so the start (2, 2) is column 1, row 1, and (6, 2) is
    // column 3.
    WalkReach reach = ExploreWalk(grid, 2, 2);
    EXPECT_EQ(reach.At(6, 2), WalkState::Alive);  // column 3, beside the hazards below
    EXPECT_EQ(reach.At(7, 2), WalkState::Dead);   // halfway onto the hazard
    EXPECT_EQ(reach.At(8, 2), WalkState::Unreached);
    EXPECT_EQ(reach.At(2, 3), WalkState::Dead);
    // Going from x 2 to x 6 takes four half-tile steps.
    EXPECT_EQ(reach.distance[reach.Index(6, 2)], 4);
}

TEST(ExploreWalk, AWideHallLetsThePlayerStandBetweenTilesButNoDiagonalGapIsPassable) {
    TileGrid grid = GridOf({
        "######",
        "#P.#.#",
        "#..##.",
        "######",
    });
    WalkReach reach = ExploreWalk(grid, 2, 2);
    EXPECT_EQ(reach.At(3, 3), WalkState::Alive);  // the corner of four floor tiles
    // Column 4, row 1 and the edge tile at column 5, row 2 are walled off from the start and touch
    // each other only corner to corner.
    EXPECT_EQ(reach.At(8, 2), WalkState::Unreached);
    EXPECT_EQ(reach.At(10, 4), WalkState::Unreached);
}

TEST(ExploreWalk, BlocksAreBrokenOnlyFromATileFacingThem) {
    TileGrid grid = GridOf({
        "######",
        "#P.B.#",
        "#..###",
        "######",
    });
    WalkReach reach = ExploreWalk(grid, 2, 2);
    std::vector<TilePos> blocks = BreakableFrom(grid, reach);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], (TilePos{3, 1}));
    // The breaking position is half-tile (4, 2), the whole tile at column 2 directly left of the
    // block. The tile below the block is wall, so no other face can be reached.
    EXPECT_EQ(BreakPositionFor(grid, reach, {3, 1}), reach.Index(4, 2));
}

}  // namespace
}  // namespace stages
