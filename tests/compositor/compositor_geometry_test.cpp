// The compositor's geometry, pixel by pixel: clipping at every edge whatever the arguments,
// flips, stretching and boxes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "compositor/compositor.h"
#include "compositor_fixture.h"
#include "platform/platform.h"

namespace {

using namespace compositor_test;
using CompositorGeometryTest = CompositorTest;

// Where each target pixel's source pixel is, worked out independently of the compositor's
// clipping: what a region draw must produce for any arguments.
std::vector<uint32_t> ExpectedRegion(const std::vector<uint32_t>& source, int sourceWidth,
                                     int sourceHeight, int64_t x, int64_t y, int64_t srcX,
                                     int64_t srcY, int64_t width, int64_t height, bool flipX,
                                     bool flipY) {
    std::vector<uint32_t> out(kSide * kSide, kBackground);
    for (int ty = 0; ty < kSide; ++ty) {
        for (int tx = 0; tx < kSide; ++tx) {
            const int64_t i = tx - x, j = ty - y;
            if (i < 0 || i >= width || j < 0 || j >= height) continue;
            const int64_t sx = flipX ? srcX + width - 1 - i : srcX + i;
            const int64_t sy = flipY ? srcY + height - 1 - j : srcY + j;
            if (sx < 0 || sx >= sourceWidth || sy < 0 || sy >= sourceHeight) continue;
            out[ty * kSide + tx] = source[sy * sourceWidth + sx];
        }
    }
    return out;
}

TEST_F(CompositorGeometryTest, RegionsClipAtEveryEdgeWhateverTheArguments) {
    const std::vector<uint32_t> source = Numbered(5, 4);
    const int image = AddImage(5, 4, source);
    const struct {
        int x, y, srcX, srcY, width, height;
    } cases[] = {
        {2, 2, 0, 0, 5, 4},    // inside
        {-2, -1, 0, 0, 5, 4},  // off the top left
        {6, 5, 0, 0, 5, 4},    // off the bottom right
        {8, 0, 0, 0, 5, 4},    // wholly right
        {-5, 0, 0, 0, 5, 4},   // wholly left: the last column lands on x = -1
        {0, 8, 0, 0, 5, 4},    // wholly below
        {1, 1, -2, -1, 5, 4},  // region starting before the source
        {1, 1, 3, 2, 5, 4},    // region reaching past the source
        {0, 0, 5, 0, 2, 2},    // region wholly beside the source
        {0, 0, 0, 0, 0, 4},    // empty
        {0, 0, 0, 0, 5, -4},   // negative height
        {0, 0, 0, 0, INT_MIN, 4},
        {0, 0, 0, 0, INT_MAX, INT_MAX},  // clipped to the source
        {INT_MIN, INT_MIN, 0, 0, 5, 4},
        {INT_MAX, INT_MAX, 0, 0, 5, 4},
        {INT_MIN, 0, INT_MIN, 0, INT_MAX, 4},
        {-3, 0, INT_MAX, 0, INT_MAX, 4},
        {2, 2, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX - 2, 0, -1, 0, 5, 4},
    };
    for (const auto& c : cases) {
        for (int flip = 0; flip < 4; ++flip) {
            const bool flipX = flip & 1, flipY = flip & 2;
            SCOPED_TRACE(::testing::Message()
                         << c.x << "," << c.y << " from " << c.srcX << "," << c.srcY << " "
                         << c.width << "x" << c.height << " flip " << flip);
            Fill(kBackground);
            plat::DrawImageRegion(c.x, c.y, c.srcX, c.srcY, c.width, c.height, image, 0, flipX,
                                  flipY);
            EXPECT_EQ(Pixels(), ExpectedRegion(source, 5, 4, c.x, c.y, c.srcX, c.srcY, c.width,
                                               c.height, flipX, flipY));
        }
    }
}

TEST_F(CompositorGeometryTest, FlipsMirrorTheRegion) {
    const int image = AddImage(3, 2, {1, 2, 3, 4, 5, 6});
    plat::DrawImageRegion(0, 0, 0, 0, 3, 2, image, 0, 1, 0);
    plat::DrawImageRegion(0, 2, 0, 0, 3, 2, image, 0, 0, 1);
    plat::DrawImageRegion(0, 4, 0, 0, 3, 2, image, 0, 1, 1);
    const uint32_t o = 0xFF000000u;
    const uint32_t expected[6][3] = {{o | 3, o | 2, o | 1}, {o | 6, o | 5, o | 4},
                                     {o | 4, o | 5, o | 6}, {o | 1, o | 2, o | 3},
                                     {o | 6, o | 5, o | 4}, {o | 3, o | 2, o | 1}};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(x, y), expected[y][x]) << x << "," << y;
    }
}

TEST_F(CompositorGeometryTest, DrawingATargetOntoItselfReadsTheOriginal) {
    const std::vector<uint32_t> before = Numbered(kSide, kSide);
    plat::detail::ImageGet(target)->pixels = before;
    plat::DrawImage(1, 1, target, 0);
    std::vector<uint32_t> expected = before;
    for (int y = 1; y < kSide; ++y) {
        for (int x = 1; x < kSide; ++x) expected[y * kSide + x] = before[(y - 1) * kSide + x - 1];
    }
    EXPECT_EQ(Pixels(), expected);
}

TEST_F(CompositorGeometryTest, StretchSamplesPixelCentres) {
    const uint32_t a = 0xFF000001, b = 0xFF000002, c = 0xFF000003;
    // 3 columns over 5: centres at source x 0.3, 0.9, 1.5, 2.1, 2.7.
    plat::DrawImageStretched(0, 0, 5, 1, AddImage(3, 1, {a, b, c}), 0);
    const uint32_t row[] = {a, a, b, c, c};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(x, 0), row[x]) << x;
    EXPECT_EQ(At(5, 0), kBackground);

    // Doubling: every pixel becomes a 2x2 block.
    const std::vector<uint32_t> source = Numbered(2, 2);
    plat::DrawImageStretched(2, 2, 6, 6, AddImage(2, 2, source), 0);
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x) EXPECT_EQ(At(x, y), source[(y - 2) / 2 * 2 + (x - 2) / 2]);
    }
    EXPECT_EQ(At(6, 6), kBackground);

    // Halving picks the second of each pair.
    Fill(kBackground);
    const std::vector<uint32_t> big = Numbered(4, 4);
    plat::DrawImageStretched(0, 0, 2, 2, AddImage(4, 4, big), 0);
    EXPECT_EQ(At(0, 0), big[1 * 4 + 1]);
    EXPECT_EQ(At(1, 0), big[1 * 4 + 3]);
    EXPECT_EQ(At(0, 1), big[3 * 4 + 1]);
    EXPECT_EQ(At(1, 1), big[3 * 4 + 3]);
}

TEST_F(CompositorGeometryTest, StretchClipsAndKeepsTheMappingOfTheWholeBox) {
    const int image = AddImage(2, 2, {0xFF000001, 0xFF008080, 0xFF000003, 0xFF000004});
    // The box's left half lies off the target: only source column 1 remains.
    plat::DrawImageStretched(-4, 0, 4, 8, image, 1);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t expected = x >= 4 ? kBackground : y < 4 ? kBackground : 0xFF000004u;
            EXPECT_EQ(At(x, y), expected) << x << "," << y;  // the key colour is skipped
        }
    }
    // Enlarged with the key, each row keeps its own background under the skipped pixels.
    const std::vector<uint32_t> background = Numbered(kSide, kSide);
    plat::detail::ImageGet(target)->pixels = background;
    plat::DrawImageStretched(0, 0, 4, 4, image, 1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(At(0, y), y < 2 ? 0xFF000001u : 0xFF000003u) << y;
        EXPECT_EQ(At(2, y), y < 2 ? background[y * kSide + 2] : 0xFF000004u) << y;
    }

    // Extreme boxes: the visible middle of the widest box is the source's column 1.
    Fill(kBackground);
    plat::DrawImageStretched(INT_MIN, 0, INT_MAX, 4, image, 0);
    EXPECT_EQ(At(0, 0), 0xFF008080u);
    EXPECT_EQ(At(kSide - 1, 3), 0xFF000004u);
    EXPECT_EQ(At(0, 4), kBackground);

    Fill(kBackground);
    plat::DrawImageStretched(INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1, image, 0);
    plat::DrawImageStretched(INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX, image, 0);
    plat::DrawImageStretched(4, 0, 4, 8, image, 0);  // empty
    plat::DrawImageStretched(6, 6, 2, 2, image, 0);  // inverted
    EXPECT_EQ(Pixels(), Untouched());
}

TEST_F(CompositorGeometryTest, BoxesCoverTheirHalfOpenRectangleOrItsOutline) {
    const uint32_t red = plat::MakeColour(255, 0, 0);
    plat::DrawBox(2, 3, 5, 7, red, 1);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
            EXPECT_EQ(At(x, y), inside ? red : kBackground) << x << "," << y;
        }
    }
    // The outline under half alpha: every edge pixel is blended exactly once, corners too.
    Fill(0xFF000000);
    plat::SetBlendMode(plat::BlendAlpha, 128);
    plat::DrawBox(1, 1, 6, 5, 0xFFFFFFFF, 0);
    const uint32_t half = 0xFF808080;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool inBox = x >= 1 && x < 6 && y >= 1 && y < 5;
            const bool edge = inBox && (x == 1 || x == 5 || y == 1 || y == 4);
            EXPECT_EQ(At(x, y), edge ? half : 0xFF000000u) << x << "," << y;
        }
    }
    // One pixel wide or high: a single line, not drawn twice over.
    Fill(0xFF000000);
    plat::DrawBox(3, 0, 4, 3, 0xFFFFFFFF, 0);
    plat::DrawBox(0, 6, 3, 7, 0xFFFFFFFF, 0);
    EXPECT_EQ(At(3, 0), half);
    EXPECT_EQ(At(3, 2), half);
    EXPECT_EQ(At(3, 3), 0xFF000000u);
    EXPECT_EQ(At(0, 6), half);
    EXPECT_EQ(At(2, 6), half);
}

TEST_F(CompositorGeometryTest, BoxesClipAndEmptyOrInvertedBoxesDrawNothing) {
    const uint32_t white = 0xFFFFFFFF;
    for (int filled = 0; filled < 2; ++filled) {
        Fill(kBackground);
        plat::DrawBox(3, 3, 3, 6, white, filled);  // empty
        plat::DrawBox(5, 3, 2, 6, white, filled);  // inverted
        plat::DrawBox(2, 6, 5, 3, white, filled);
        plat::DrawBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN, white, filled);
        plat::DrawBox(-10, -10, 0, 8, white, filled);    // wholly left
        plat::DrawBox(8, 0, INT_MAX, 8, white, filled);  // wholly right
        EXPECT_EQ(Pixels(), Untouched()) << filled;
    }
    plat::DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, white, 0);  // the outline is off-target
    EXPECT_EQ(Pixels(), Untouched());
    plat::DrawBox(-3, -3, 2, 1, white, 0);  // only the bottom and right edges show
    EXPECT_EQ(At(0, 0), white);
    EXPECT_EQ(At(1, 0), white);
    EXPECT_EQ(At(0, 1), kBackground);
    EXPECT_EQ(At(2, 0), kBackground);
    plat::DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, white, 1);
    EXPECT_EQ(Pixels(), std::vector<uint32_t>(kSide * kSide, white));
}
}  // namespace
