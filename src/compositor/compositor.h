// The image table and the software compositor state, shared by every back end (which present
// the back buffer). The drawing operations themselves are the plat:: functions of drawing.h.
//
// Both live in a canvas. A thread draws on the window's canvas until it chooses another
// (UseCanvas), so games on several threads each have their own table, handles and draw state and
// never touch another's; the platform's contexts (platform/context.h) each hold one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compositor/drawing.h"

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

// The draw state that the drawing calls run under.
struct DrawState {
    int target = BackBuffer;
    int blendMode = BlendNone;
    uint32_t strength = 255;
    uint32_t brightRed = 255, brightGreen = 255, brightBlue = 255;
    uint32_t colourKey = 0x008080;
    bool drawableCreation = false;
};

// What the back buffer holds: the image last drawn stretched onto it and where, so that a back
// end can present it by scaling on the graphics device instead of in software. image is -1 after
// a clear of the back buffer.
struct BackBufferBlit {
    int image = -1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One game's images and drawing. Its images are addressed by handle, so it must not move while a
// thread draws on it.
struct Canvas {
    std::vector<std::unique_ptr<Image>> images;
    int64_t pixelsHeld = 0;  // width x height of every image in the table, with pixels or not
    DrawState state;
    BackBufferBlit backBuffer;
    // The source column of each destination column of the stretched draw in progress; kept
    // between calls so that the stretch of every frame onto the window allocates nothing.
    std::vector<int> stretchColumns;
    bool drawingOff = false;
    bool keepsNoPixels = false;
};

// The canvas later calls on this thread draw on; nullptr: the window's.
void UseCanvas(Canvas* canvas);
Canvas& CurrentCanvas();

// Stores an image and returns its handle (>= 0). An image without pixels (of a canvas that keeps
// none) still counts its width x height towards the pixels held.
int ImageAdd(Image image);
// The pixels of every image in the table, loaded or made.
int64_t ImagePixelsHeld();
// nullptr for -1, the back buffer or any unknown handle.
Image* ImageGet(int handle);
// Forgets every image and resets the draw state (target, blend mode, brightness, colour key).
void ImagesReleaseAll();

// While on, the drawing operations change no pixel and no draw state beyond the target: the game
// still makes every call and is given every answer it would be (a rules-only run). Off at start
// and again after ImagesReleaseAll. Each canvas has its own switch.
void SetDrawingOff(bool off);
bool DrawingOff();
// While on, pictures loaded into the canvas and surfaces made in it keep their size but no pixels
// (a rules-only game, whose drawing is off for good: platform/image_load.cpp). Off at start and
// after ImagesReleaseAll.
void SetKeepsNoPixels(bool on);
bool KeepsNoPixels();
const BackBufferBlit& BackBufferContent();

}  // namespace plat::detail
