#include "platform/window_fit.h"

#include <gtest/gtest.h>

namespace {

using plat::detail::FitPicture;
using plat::detail::PictureRect;

TEST(WindowFit, ThePictureTakesTheLargestWholeScaleThatFitsCentredOnBlack) {
    const struct {
        int windowWidth, windowHeight;
        PictureRect expected;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},  // the window's opening sizes fill it exactly
        {320, 240, {0, 0, 320, 240}},       {1280, 960, {0, 0, 1280, 960}},
        {1000, 700, {180, 110, 640, 480}},   // a resized window: bars on all four sides
        {1920, 1080, {320, 60, 1280, 960}},  // a wide desktop in full screen
        {959, 2000, {159, 760, 640, 480}},   // a tall window: bars above and below
        {641, 479, {160, 119, 320, 240}},    // one pixel short of 2x in one direction
        {200, 100, {-60, -70, 320, 240}},    // smaller than the picture: 1x, clipped evenly
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitPicture(320, 240, c.windowWidth, c.windowHeight), c.expected)
            << c.windowWidth << "x" << c.windowHeight;
    }
}

}  // namespace
