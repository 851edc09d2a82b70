// A stage made of text rows, loaded through the real stage loader into a temporary game folder,
// played frame by frame through the real task ring on the headless back end.
//
//   class MyTest : public testsupport::StageFixture {};
//   TEST_F(MyTest, Something) {
//       Load({"#####",
//             "#P.G#",
//             "#####"});
//       Frames(10, PadRight);          // ten frames holding right
//       EXPECT_EQ(Player()->actor.x, ...);
//   }
//
// Legend: '#' wall 1, '%' wall 2, '.' floor 3, ' ' empty 0, '^' hazard 6, '~' hazard 7,
// 'B' breakable 66, 'P' player 68, 'G' goal 64, '*' collectible 50, 'k' pickaxe 67,
// 't' treasure 54, 'T' treasure 55, '1'..'7' enemy kinds (98, 114, 148, 149, 150, 151, 164).
// Other tiles by value: LoadTiles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/player.h"
#include "core/task.h"
#include "flow/session.h"

namespace testsupport {

constexpr uint32_t PadDown = 0x1, PadLeft = 0x2, PadRight = 0x4, PadUp = 0x8, PadButton1 = 0x10;

class StageFixture : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the rows as stage `stage` and leaves the scene at play, as after the stage intro.
    // The actors' first procedures run on the next frame.
    void Load(const std::vector<std::string>& rows, int stage = 1);
    void LoadTiles(int width, int height, const std::vector<uint8_t>& tiles, int stage = 1);

    // Runs frames of the real ring with these pad bits held.
    void Frames(int count, uint32_t pad = 0);
    int64_t frame() const { return frame_; }

    PlayerRecord* Player();
    // Tile value at a column and row of the loaded map.
    uint8_t TileAt(int column, int row);
    // Sounds started (SoundId) since the stage was loaded, with the frame each started on.
    struct Played {
        int64_t frame;
        int sound;
    };
    std::vector<Played> SoundsPlayed() const;

   private:
    std::unique_ptr<Session> session_;
    std::string folder_;
    std::string previousDir_;
    int64_t frame_ = 0;
    size_t soundEventsBefore_ = 0;
};

}  // namespace testsupport
