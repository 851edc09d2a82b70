// Internal to the platform layer: where the picture goes in a window of any size. Pure
// arithmetic, so it can be tested as a table.
#pragma once

namespace plat::detail {

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The picture scaled by the largest whole number that fits the window, centred on it. A window
// smaller than the picture shows it at its own size, centred and clipped: pixels never change
// shape.
inline PictureRect FitPicture(int pictureWidth, int pictureHeight, int windowWidth,
                              int windowHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return {};
    int scale = windowWidth / pictureWidth;
    if (windowHeight / pictureHeight < scale) scale = windowHeight / pictureHeight;
    if (scale < 1) scale = 1;
    const int width = pictureWidth * scale, height = pictureHeight * scale;
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

}  // namespace plat::detail
