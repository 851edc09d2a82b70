// The compositor tests' shared fixture: an 8x8 drawable target filled with one colour, and
// images made straight from pixel lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "compositor/compositor.h"
#include "platform/platform.h"

namespace compositor_test {

using plat::detail::Image;

constexpr int kSide = 8;  // the target is kSide x kSide
constexpr uint32_t kBackground = 0xFF204060u;

inline int AddImage(int width, int height, std::vector<uint32_t> pixels) {
    Image image;
    image.width = width;
    image.height = height;
    for (uint32_t p : pixels) image.hasAlpha |= (p >> 24) != 0xFF;
    image.pixels = std::move(pixels);
    return plat::detail::ImageAdd(std::move(image));
}

// A picture whose every pixel is different: 0xFF0000yx, plus one.
inline std::vector<uint32_t> Numbered(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels.push_back(0xFF000000u | ((y << 4 | x) + 1));
    }
    return pixels;
}

class CompositorTest : public ::testing::Test {
   protected:
    void SetUp() override {
        plat::detail::ImagesReleaseAll();
        plat::SetDrawableImageCreation(1);
        target = plat::MakeOffscreenSurface(kSide, kSide, 0);
        plat::SetDrawableImageCreation(0);
        ASSERT_GE(target, 0);
        ASSERT_EQ(plat::SetDrawTarget(target), 0);
        Fill(kBackground);
    }
    void TearDown() override { plat::detail::ImagesReleaseAll(); }

    void Fill(uint32_t colour) {
        std::vector<uint32_t>& pixels = plat::detail::ImageGet(target)->pixels;
        std::fill(pixels.begin(), pixels.end(), colour);
    }
    uint32_t At(int x, int y) const { return plat::ImagePixels(target)[y * kSide + x]; }
    std::vector<uint32_t> Pixels() const {
        const uint32_t* p = plat::ImagePixels(target);
        return std::vector<uint32_t>(p, p + kSide * kSide);
    }
    std::vector<uint32_t> Untouched() const {
        return std::vector<uint32_t>(kSide * kSide, kBackground);
    }

    int target = -1;
};

}  // namespace compositor_test
