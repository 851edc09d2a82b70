// The image table and the software compositor state, shared by every back end (which present
// the back buffer). The drawing operations themselves are the plat:: functions of drawing.h.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::detail {

// The largest image the layer makes or decodes: far beyond any asset, small enough that sizes and
// offsets never overflow.
constexpr int MaxImageSide = 16384;
constexpr int64_t MaxImagePixels = int64_t{1} << 26;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major
    bool drawable = false;         // may be a draw target
    bool hasAlpha = false;         // some pixel has alpha below 255
};

// Stores an image and returns its handle (>= 0).
int ImageAdd(Image image);
// The pixels of every image in the table, loaded or made.
int64_t ImagePixelsHeld();
// nullptr for -1, the back buffer or any unknown handle.
Image* ImageGet(int handle);
// Forgets every image and resets the draw state (target, blend mode, brightness, colour key).
void ImagesReleaseAll();

// While on, the drawing operations change no pixel and no draw state beyond the target: the game
// still makes every call and is given every answer it would be (a rules-only run). Off at start
// and again after ImagesReleaseAll.
void SetDrawingOff(bool off);
extern bool drawingOff;

// What the back buffer holds: the image last drawn stretched onto it and where, so that a back
// end can present it by scaling on the graphics device instead of in software. image is -1 after
// a clear of the back buffer.
struct BackBufferBlit {
    int image = -1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
const BackBufferBlit& BackBufferContent();

}  // namespace plat::detail
