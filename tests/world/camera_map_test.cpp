// The camera's clamps and the map drawing's themes, offsets and outside chips.
#include <gtest/gtest.h>

#include <string>

#include "core/frame_loop.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"
#include "world/camera.h"
#include "world/map_draw.h"
#include "world/stage_map.h"

namespace {

class CameraTest : public testsupport::StageFixture {
   protected:
    // A stage `width` tiles wide and 9 high, walled, with the player inside.
    void LoadWide(int width) {
        std::vector<std::string> rows(9, "#" + std::string(width - 2, '.') + "#");
        rows.front() = rows.back() = std::string(width, '#');
        rows[1][1] = 'P';
        Load(rows);
    }
    void PlayerAt(int32_t x, int32_t y) {
        Player()->actor.x = x;
        Player()->actor.y = y;
        CameraFollow(x, y);
    }
};

TEST_F(CameraTest, FollowsThePlayerAndStaysOnTheMap) {
    LoadWide(40);
    PlayerAt(0, 0);
    EXPECT_EQ(Game().cameraX, 0);
    EXPECT_EQ(Game().cameraY, 0);
    PlayerAt(2000, 0);
    EXPECT_EQ(Game().cameraX, 56);
    PlayerAt(39 * 320, 8 * 320);  // the far corner: the view's edge is the map's
    EXPECT_EQ(Game().cameraX, 40 * 32 - 320);
    EXPECT_EQ(Game().cameraY, 9 * 32 - 240);
    PlayerAt(-3, 0);  // truncating division: -3 / 10 is 0, clamped to 0
    EXPECT_EQ(Game().cameraX, 0);
}

TEST_F(CameraTest, ExactlyOneScreenWideStaysAtZero) {
    LoadWide(10);
    for (int32_t x : {0, 1000, 2880}) {
        PlayerAt(x, 0);
        EXPECT_EQ(Game().cameraX, 0) << x;
    }
}

TEST_F(CameraTest, NarrowMapShowsAgainstTheRightEdgeWithOutsideChipsLeft) {
    LoadWide(8);
    PlayerAt(320, 320);
    EXPECT_EQ(Game().cameraX, -64);
    plat::SetDrawTarget(Loop().surface);
    plat::ClearDrawTarget();
    MapDraw(Game().cameraX, 0);
    const uint32_t* pixels = plat::ImagePixels(Loop().surface);
    // The wall of column 0 starts at x 64; left of it the outside chip 0x00 is drawn, which
    // differs from the wall chip.
    int differing = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) differing += pixels[y * 320 + x] != pixels[y * 320 + 64 + x];
    }
    EXPECT_GT(differing, 0);
}

TEST(MapDrawThemes, ThemedChipsForWallsAndFloorOnly) {
    const struct {
        uint8_t tile;
        int32_t theme;
        uint8_t chip;
    } table[] = {
        {1, 0, 0x01}, {2, 0, 0x02}, {3, 0, 0x03}, {1, 1, 0xA0}, {2, 1, 0xA1},
        {3, 1, 0x04}, {1, 2, 0xA2}, {2, 2, 0xA3}, {3, 2, 0x05}, {66, 1, 66},
        {66, 2, 66},  {0, 2, 0x00}, {6, 1, 6},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ThemedChip(row.tile, row.theme), row.chip) << int(row.tile) << " " << row.theme;
    }
}

TEST_F(CameraTest, AnOffsetCameraShiftsEveryChipByTheRemainder) {
    LoadWide(40);
    plat::SetDrawTarget(Loop().surface);
    plat::ClearDrawTarget();
    MapDraw(0, 0);
    std::vector<uint32_t> atZero(plat::ImagePixels(Loop().surface),
                                 plat::ImagePixels(Loop().surface) + 320 * 240);
    plat::ClearDrawTarget();
    MapDraw(50, 0);  // start column 1, offset 18: the first chip lands at x -18
    const uint32_t* shifted = plat::ImagePixels(Loop().surface);
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 270; x += 5) {
            ASSERT_EQ(shifted[y * 320 + x], atZero[y * 320 + x + 50]) << x << "," << y;
        }
    }
}

}  // namespace
