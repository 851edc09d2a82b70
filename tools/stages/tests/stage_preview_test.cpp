#include "stage_preview.h"

#include <gtest/gtest.h>

#include "world/tile_rules.h"

namespace stages {
namespace {

// A sheet whose chips are flat colours, except the goal's chip: a dot on the colour key.
tools::Picture TestSheet() {
    tools::Picture sheet(16 * ChipSize, 16 * ChipSize, 0xFF008080u);
    auto fill = [&](int value, uint32_t colour) {
        for (int y = 0; y < ChipSize; ++y) {
            for (int x = 0; x < ChipSize; ++x) {
                sheet.at((value & 15) * ChipSize + x, (value >> 4) * ChipSize + y) = colour;
            }
        }
    };
    fill(Tile::Wall1, 0xFF111111u);
    fill(Tile::Floor, 0xFF333333u);
    fill(Tile::EnemyMarks[6], 0xFF777777u);
    sheet.at((Tile::Goal & 15) * ChipSize + 5, (Tile::Goal >> 4) * ChipSize + 6) = 0xFF00FF00u;
    return sheet;
}

TEST(RenderStage, ChipsFromTheSheetWithMarksOverFloor) {
    TileGrid grid(4, 1);
    grid.At(0, 0) = Tile::Wall1;
    grid.At(1, 0) = Tile::Goal;
    grid.At(2, 0) = Tile::EnemyMarks[6];
    grid.At(3, 0) = Tile::Empty;
    tools::Picture sheet = TestSheet();
    tools::Picture out = RenderStage(grid, &sheet);
    ASSERT_EQ(out.width, 4 * ChipSize);
    ASSERT_EQ(out.height, ChipSize);
    EXPECT_EQ(out.at(10, 10), 0xFF111111u);
    EXPECT_EQ(out.at(ChipSize + 5, 6), 0xFF00FF00u);    // the goal chip's own pixel
    EXPECT_EQ(out.at(ChipSize + 20, 20), 0xFF333333u);  // floor through its colour key
    EXPECT_EQ(out.at(2 * ChipSize + 1, 1), 0xFF777777u);
    EXPECT_EQ(out.at(3 * ChipSize + 1, 1), 0xFF000000u);
}

TEST(RenderStage, FlatColoursStandInForAMissingSheetOrABlankChip) {
    TileGrid grid(2, 1);
    grid.At(0, 0) = Tile::Player;
    grid.At(1, 0) = Tile::Breakable;
    tools::Picture plain = RenderStage(grid, nullptr);
    tools::Picture sheet = TestSheet();
    tools::Picture withSheet = RenderStage(grid, &sheet);
    // The player mark shows as an inset square on floor; the blank block chip falls back too.
    EXPECT_NE(plain.at(16, 16), plain.at(1, 1));
    EXPECT_EQ(withSheet.at(1, 1), 0xFF333333u);
    EXPECT_EQ(withSheet.at(16, 16), plain.at(16, 16));
    EXPECT_EQ(withSheet.at(ChipSize + 16, 16), plain.at(ChipSize + 16, 16));
}

}  // namespace
}  // namespace stages
