// The collectible's glow as it lands on the screen: strengths 0, 5, ..., 60 and round again, each
// added over the collectible's frame, and normal drawing for everything drawn after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/anim_fixture.h"
#include "actors/anim_set.h"
#include "actors/items.h"
#include "core/frame_loop.h"
#include "core/task.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

constexpr int kSurfaceWidth = 320;
constexpr int kSurfaceHeight = 240;

bool IsKey(uint32_t pixel) {
    return (pixel & 0xFFFFFF) == 0x008080 || (pixel >> 24) == 0;
}

class GlowTest : public testsupport::StageFixture {
   protected:
    // 0, which no drawn pixel is, for a place off the surface.
    uint32_t SurfaceAt(int x, int y) const {
        if (x < 0 || y < 0 || x >= kSurfaceWidth || y >= kSurfaceHeight) return 0;
        return plat::ImagePixels(Loop().surface)[y * kSurfaceWidth + x];
    }

    // A square of the surface at a map position (tenths of a pixel).
    std::vector<uint32_t> Square(int32_t mapX, int32_t mapY, int side) const {
        const int left = mapX / 10 - Game().cameraX, top = mapY / 10 - Game().cameraY;
        std::vector<uint32_t> out;
        for (int y = top; y < top + side; ++y) {
            for (int x = left; x < left + side; ++x) out.push_back(SurfaceAt(x, y));
        }
        return out;
    }

    // What additive drawing of one image pixel at strength s makes of the pixel below it.
    static uint32_t Added(uint32_t below, uint32_t source, int32_t strength) {
        if (IsKey(source)) return below;
        const long weight = std::lround(strength * static_cast<double>(source >> 24) / 255.0);
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const long d = (below >> shift) & 0xFF, c = (source >> shift) & 0xFF;
            const long sum = d + std::lround(c * static_cast<double>(weight) / 255.0);
            out |= static_cast<uint32_t>(sum > 255 ? 255 : sum) << shift;
        }
        return out;
    }

    // A cell of a set drawn plainly at a map position: where the cell is opaque, the surface
    // shows exactly its pixels.
    void ExpectCellDrawnPlainly(const AnimSet& set, int32_t animIndex, int32_t frame, int32_t mapX,
                                int32_t mapY) {
        ASSERT_GT(set.animCount, animIndex);
        ASSERT_GT(set.anims[animIndex].frameCount, frame);
        const AnimFrame& cell = set.anims[animIndex].frames[frame];
        int width = 0, height = 0;
        ASSERT_TRUE(plat::ImageSize(set.image, &width, &height));
        const uint32_t* image = plat::ImagePixels(set.image);
        const int left = mapX / 10 - Game().cameraX, top = mapY / 10 - Game().cameraY;
        int opaque = 0;
        for (int y = 0; y < set.cellHeight; ++y) {
            for (int x = 0; x < set.cellWidth; ++x) {
                const uint32_t source = image[(cell.srcY + y) * width + cell.srcX + x];
                if (IsKey(source)) continue;
                ++opaque;
                ASSERT_EQ(SurfaceAt(left + x, top + y), source | 0xFF000000u)
                    << "cell pixel " << x << ", " << y;
            }
        }
        ASSERT_GT(opaque, 0);
    }
    // The player draws after the collectibles: it must not be blended.
    void ExpectPlayerDrawnPlainly() {
        const AnimSet& set = Game().animSets[0];
        SCOPED_TRACE("the player");
        ExpectCellDrawnPlainly(set, set.animIndex, set.frame, Player()->actor.x, Player()->actor.y);
    }
};

TEST_F(GlowTest, GlowStepsRoundAndIsAddedOverTheFrameThenDrawingIsNormal) {
    Load({
        "##########",
        "#P.......#",
        "#........#",
        "#......*.#",
        "#........#",
        "##########",
    });
    // One still frame for the collectible, so the only change on its square is the glow.
    AnimSet& gems = Game().animSets[2];
    ASSERT_GT(gems.animCount, 0);
    actors_test::WriteFile(
        "still/gem.dat",
        actors_test::SetFile(gems.imageName, gems.cellWidth, gems.cellHeight, {{0, 1, {{0, 0}}}}));
    ASSERT_EQ(AnimSetLoad(&gems, "still/gem.dat"), 1);
    TransitionKill();  // the opening wipe would hide the square

    int glowWidth = 0, glowHeight = 0;
    ASSERT_TRUE(plat::ImageSize(Game().glowImage, &glowWidth, &glowHeight));
    ASSERT_EQ(glowWidth, gems.cellWidth);
    ASSERT_EQ(glowHeight, gems.cellHeight);
    const uint32_t* glow = plat::ImagePixels(Game().glowImage);
    const int side = glowWidth;

    const ItemRecord* gem = TaskRecord<ItemRecord>(Game().collectibles->head->actor);
    std::vector<int32_t> strengths;
    std::vector<uint32_t> plain;
    for (int f = 1; f <= 28; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        Frames(1);
        const int32_t s = gem->glow;
        strengths.push_back(s);
        const std::vector<uint32_t> square = Square(gem->actor.x, gem->actor.y, side);
        // The first frame glows at 0, which adds nothing: the square as it is without glow.
        if (f == 1) {
            ASSERT_EQ(s, 0);
            ExpectCellDrawnPlainly(gems, 0, 0, gem->actor.x, gem->actor.y);
            plain = square;
            continue;
        }
        int lit = 0;
        for (int i = 0; i < side * side; ++i) {
            const uint32_t expected = Added(plain[i], glow[i], s);
            lit += expected != plain[i];
            ASSERT_EQ(square[i], expected)
                << "pixel " << i % side << ", " << i / side << " at strength " << s;
        }
        if (s >= 20) {
            EXPECT_GT(lit, side * side / 4) << "the glow barely shows at " << s;
        }
        ExpectPlayerDrawnPlainly();
    }

    std::vector<int32_t> cycle;
    for (int32_t s = 0; s <= 60; s += 5) cycle.push_back(s);
    std::vector<int32_t> expected = cycle;
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    expected.push_back(0);
    expected.push_back(5);
    EXPECT_EQ(strengths, expected);
}

// Paused, the collectible stays drawn with the glow it had.
TEST_F(GlowTest, APausedCollectibleKeepsItsGlowOnScreen) {
    Load({
        "########",
        "#P.....#",
        "#....*.#",
        "########",
    });
    TransitionKill();
    const ItemRecord* gem = TaskRecord<ItemRecord>(Game().collectibles->head->actor);
    Frames(7);
    Frames(1, testsupport::PadButton1);
    ASSERT_EQ(Game().paused, 1);
    const int32_t strength = gem->glow;
    ASSERT_GT(strength, 0);
    const std::vector<uint32_t> before = Square(gem->actor.x, gem->actor.y, 32);
    Frames(9);
    EXPECT_EQ(gem->glow, strength);
    EXPECT_EQ(Square(gem->actor.x, gem->actor.y, 32), before);
}

}  // namespace
