// The software compositor, pixel by pixel: blend arithmetic, brightness, colour key and alpha,
// the back buffer, and the handles that draw nothing.
#include "compositor/compositor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "compositor/blend.h"
#include "compositor_fixture.h"
#include "platform/platform.h"

namespace {

using namespace compositor_test;

TEST(CompositorArithmetic, Mul255RoundsToNearestForEveryProduct) {
    for (uint32_t x = 0; x < 256; ++x) {
        for (uint32_t y = 0; y < 256; ++y) {
            ASSERT_EQ(plat::detail::Mul255(x, y), (2 * x * y + 255) / 510) << x << " * " << y;
        }
    }
}

// The lane-pair and SSE2 loops must give the channel-by-channel formula for every weight and
// every pair of channel values.
TEST(CompositorArithmetic, LerpAndAddAgreeWithTheFormulaEverywhere) {
    using plat::detail::Mul255;
    std::vector<uint32_t> row(256);
    for (uint32_t w = 0; w < 256; w += 5) {
        for (uint32_t c = 0; c < 256; c += 3) {
            const uint32_t colour = c << 16 | (255 - c) << 8 | c / 2;
            for (uint32_t d = 0; d < 256; ++d) row[d] = 0x12000000u | d << 16 | d << 8 | (255 - d);
            plat::detail::LerpRow(row.data(), 256, colour, w);
            for (uint32_t d = 0; d < 256; ++d) {
                auto lerp = [&](uint32_t dc, uint32_t cc) {
                    return (dc * (255 - w) + cc * w + 127) / 255;
                };
                const uint32_t expected =
                    0xFF000000u | lerp(d, c) << 16 | lerp(d, 255 - c) << 8 | lerp(255 - d, c / 2);
                ASSERT_EQ(row[d], expected) << "w " << w << " c " << c << " d " << d;
                const uint32_t dest = 0xFF000000u | d << 16 | d << 8 | (255 - d);
                auto add = [&](uint32_t dc, uint32_t cc) {
                    return std::min(255u, dc + Mul255(cc, w));
                };
                ASSERT_EQ(plat::detail::AddPixel(dest, colour, w), 0xFF000000u | add(d, c) << 16 |
                                                                       add(d, 255 - c) << 8 |
                                                                       add(255 - d, c / 2));
            }
        }
    }
}

struct BlendCase {
    int mode, strength;
    uint32_t source, dest, expected;
};

// Expected values worked out by hand from the rules in platform.h, e.g. alpha 128 of 0x10 over
// 0x80: 0x80 + (0x10 - 0x80) * 128 / 255 = 71.78, rounded to 72 = 0x48.
const BlendCase kBlendCases[] = {
    {plat::BlendNone, 255, 0xFF102030, 0xFF808080, 0xFF102030},
    {plat::BlendNone, 0, 0xFF102030, 0xFF808080, 0xFF102030},  // strength means nothing here
    {plat::BlendAlpha, 128, 0xFF102030, 0xFF808080, 0xFF485058},
    {plat::BlendAlpha, 64, 0xFFF0E0D0, 0xFF000000, 0xFF3C3834},
    {plat::BlendAlpha, 1, 0xFFFFFFFF, 0xFF000000, 0xFF010101},
    {plat::BlendAlpha, 254, 0xFFFFFFFF, 0xFF000000, 0xFFFEFEFE},
    {plat::BlendAlpha, 255, 0xFF102030, 0xFF808080, 0xFF102030},
    {plat::BlendAlpha, 0, 0xFF102030, 0xFF808080, 0xFF808080},
    {plat::BlendAdd, 255, 0xFF90207F, 0xFF80C080, 0xFFFFE0FF},  // red saturates
    {plat::BlendAdd, 100, 0xFF90407F, 0xFF80C080, 0xFFB8D9B2},
    {plat::BlendAdd, 1, 0xFFFFFFFF, 0xFF000000, 0xFF010101},
    {plat::BlendAdd, 0, 0xFFFFFFFF, 0xFF102030, 0xFF102030},
};

TEST_F(CompositorTest, BlendModesOnImagesAndBoxes) {
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " strength " << c.strength);
        const int image = AddImage(1, 1, {c.source});
        plat::SetBlendMode(c.mode, c.strength);
        for (int transparent = 0; transparent < 2; ++transparent) {
            Fill(c.dest);
            plat::DrawImage(3, 4, image, transparent);
            EXPECT_EQ(At(3, 4), c.expected);
            EXPECT_EQ(At(4, 4), c.dest);
        }
        Fill(c.dest);
        plat::DrawBox(2, 2, 5, 5, c.source, 1);
        EXPECT_EQ(At(2, 2), c.expected);
        EXPECT_EQ(At(4, 4), c.expected);
        EXPECT_EQ(At(5, 5), c.dest);
    }
}

TEST_F(CompositorTest, BrightnessScalesSourceChannelsBeforeBlending) {
    // Red 200 * 128 / 255 = 100.4 -> 100; green 255 unchanged; blue 64 * 64 / 255 = 16.06 -> 16.
    const struct {
        int mode, strength;
        uint32_t expected;
    } cases[] = {
        {plat::BlendNone, 255, 0xFF64FF10},
        {plat::BlendAlpha, 128, 0xFF42A038},  // (0x20 + 0x64) / 2 ~ 0x42, ...
        {plat::BlendAdd, 200, 0xFF6EFF6D},
    };
    const int image = AddImage(1, 1, {0xFFC8FF40});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        plat::SetBlendMode(c.mode, c.strength);
        plat::SetDrawBrightness(128, 255, 64);
        Fill(kBackground);
        plat::DrawImage(0, 0, image, 0);
        EXPECT_EQ(At(0, 0), c.expected);
        Fill(kBackground);
        plat::DrawBox(0, 0, 1, 1, 0xFFC8FF40, 1);
        EXPECT_EQ(At(0, 0), c.expected);
    }
    // Full brightness is the identity again.
    plat::SetBlendMode(plat::BlendNone, 255);
    plat::SetDrawBrightness(255, 255, 255);
    plat::DrawImage(0, 0, image, 0);
    EXPECT_EQ(At(0, 0), 0xFFC8FF40u);
}

TEST_F(CompositorTest, ColourKeyAndImageAlphaApplyOnlyWithTransparency) {
    // Row: the default key, the key with half alpha, one blue step off the key, alpha 0, alpha
    // 128, opaque.
    const int image =
        AddImage(6, 1, {0xFF008080, 0x80008080, 0xFF008081, 0x00FFFFFF, 0x80C86432, 0xFF0A0B0C});
    plat::DrawImage(0, 0, image, 1);
    // 0x20 + (0xC8 - 0x20) * 128 / 255 = 116.3 -> 0x74, and so on.
    const uint32_t withKey[] = {kBackground, kBackground, 0xFF008081,
                                kBackground, 0xFF745249,  0xFF0A0B0C};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(x, 0), withKey[x]) << x;

    // Without transparency every pixel is copied and the target stays opaque.
    plat::DrawImage(0, 1, image, 0);
    const uint32_t copied[] = {0xFF008080, 0xFF008080, 0xFF008081,
                               0xFFFFFFFF, 0xFFC86432, 0xFF0A0B0C};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(x, 1), copied[x]) << x;

    // The image's alpha combines with the mode's strength: 128 * 128 / 255 -> 64.
    const int half = AddImage(1, 1, {0x80C86432});
    const struct {
        int mode, strength;
        uint32_t expected;
    } cases[] = {{plat::BlendAlpha, 128, 0xFF4A4954},
                 {plat::BlendAdd, 255, 0xFF847279},
                 {plat::BlendAdd, 128, 0xFF52596D}};
    for (const auto& c : cases) {
        plat::SetBlendMode(c.mode, c.strength);
        Fill(kBackground);
        plat::DrawImage(2, 2, half, 1);
        EXPECT_EQ(At(2, 2), c.expected) << c.mode;
    }

    // Another key takes the place of the default.
    plat::SetBlendMode(plat::BlendNone, 255);
    plat::SetTransparentColour(10, 11, 12);
    Fill(kBackground);
    plat::DrawImage(0, 0, image, 1);
    EXPECT_EQ(At(0, 0), 0xFF008080u);
    EXPECT_EQ(At(5, 0), kBackground);
}

TEST_F(CompositorTest, UnknownHandlesDrawNothing) {
    const int image = AddImage(2, 2, Numbered(2, 2));
    for (int handle : {plat::NoImage, plat::BackBuffer, image + 1, 1000, INT_MIN, INT_MAX}) {
        plat::DrawImage(0, 0, handle, 0);
        plat::DrawImageRegion(0, 0, 0, 0, 2, 2, handle, 1, 1, 1);
        plat::DrawImageStretched(0, 0, 8, 8, handle, 0);
    }
    EXPECT_EQ(Pixels(), Untouched());
    EXPECT_FALSE(plat::ImageSize(image + 1, nullptr, nullptr));
    EXPECT_EQ(plat::ImagePixels(plat::NoImage), nullptr);

    // A target that is unknown or not drawable is refused and the old one stays.
    EXPECT_EQ(plat::SetDrawTarget(1000), -1);
    EXPECT_EQ(plat::SetDrawTarget(image), -1);
    plat::DrawImage(0, 0, image, 0);
    EXPECT_EQ(At(0, 0), 0xFF000001u);
}

TEST_F(CompositorTest, TheBackBufferOnlyRecordsStretchesAndClears) {
    const int image = AddImage(2, 2, Numbered(2, 2));
    ASSERT_EQ(plat::SetDrawTarget(plat::BackBuffer), 0);
    plat::DrawImageStretched(0, 0, 640, 480, image, 0);
    const plat::detail::BackBufferBlit& content = plat::detail::BackBufferContent();
    EXPECT_EQ(content.image, image);
    EXPECT_EQ(content.x1, 0);
    EXPECT_EQ(content.y1, 0);
    EXPECT_EQ(content.x2, 640);
    EXPECT_EQ(content.y2, 480);

    // Unknown images, empty boxes and every other draw leave the record and all images alone.
    plat::DrawImageStretched(0, 0, 640, 480, plat::NoImage, 0);
    plat::DrawImageStretched(0, 0, 0, 480, target, 0);
    plat::DrawImage(0, 0, image, 0);
    plat::DrawImageRegion(0, 0, 0, 0, 2, 2, image, 0, 0, 0);
    plat::DrawBox(0, 0, 8, 8, 0xFFFFFFFF, 1);
    EXPECT_EQ(content.image, image);
    EXPECT_EQ(content.x2, 640);
    EXPECT_EQ(Pixels(), Untouched());

    plat::ClearDrawTarget();
    EXPECT_EQ(content.image, plat::NoImage);
    EXPECT_EQ(Pixels(), Untouched());
}

TEST_F(CompositorTest, ClearIsOpaqueBlackWhateverTheDrawState) {
    plat::SetBlendMode(plat::BlendAdd, 10);
    plat::SetDrawBrightness(0, 0, 0);
    plat::ClearDrawTarget();
    EXPECT_EQ(Pixels(), std::vector<uint32_t>(kSide * kSide, 0xFF000000u));
}

TEST_F(CompositorTest, SurfacesAndSettingsKeepToTheirRanges) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{
             {0, 5}, {5, 0}, {-1, 5}, {16385, 1}, {INT_MAX, INT_MAX}, {INT_MIN, 1}}) {
        EXPECT_EQ(plat::MakeOffscreenSurface(w, h, 0), plat::NoImage) << w << "x" << h;
    }
    const int surface = plat::MakeOffscreenSurface(3, 2, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ImageSize(surface, &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(plat::ImagePixels(surface)[5], 0xFF000000u);
    EXPECT_EQ(plat::SetDrawTarget(surface), -1);  // made while drawable creation was off

    EXPECT_EQ(plat::MakeColour(300, -1, 128), 0xFFFF0080u);
    const int image = AddImage(1, 1, {0xFFFFFFFF});
    plat::SetBlendMode(plat::BlendAlpha, 300);  // clamped to 255: a plain copy
    plat::DrawImage(0, 0, image, 0);
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu);
    plat::SetBlendMode(plat::BlendAlpha, -7);  // clamped to 0: nothing
    plat::DrawImage(1, 0, image, 0);
    EXPECT_EQ(At(1, 0), kBackground);
    plat::SetBlendMode(99, 0);  // an unknown mode draws without blending
    plat::DrawImage(2, 0, image, 0);
    EXPECT_EQ(At(2, 0), 0xFFFFFFFFu);
}

TEST_F(CompositorTest, ReleasingAllImagesResetsTheDrawState) {
    plat::SetBlendMode(plat::BlendAdd, 10);
    plat::SetDrawBrightness(1, 2, 3);
    plat::SetTransparentColour(1, 2, 3);
    plat::detail::ImagesReleaseAll();
    EXPECT_EQ(plat::ImagePixels(target), nullptr);
    plat::SetDrawableImageCreation(1);
    const int fresh = plat::MakeOffscreenSurface(2, 1, 0);
    ASSERT_EQ(plat::SetDrawTarget(fresh), 0);
    plat::DrawImage(0, 0, AddImage(2, 1, {0xFF008080, 0xFF010203}), 1);
    EXPECT_EQ(plat::ImagePixels(fresh)[0], 0xFF000000u);  // the default key again
    EXPECT_EQ(plat::ImagePixels(fresh)[1], 0xFF010203u);  // no blending, full brightness
}

}  // namespace
