// The software compositor: the image table and every drawing operation, shared by both back ends.
// All clipping is worked out once per call in 64-bit arithmetic, so that any coordinates a caller
// passes (INT_MIN and INT_MAX included) reduce to a rectangle inside both buffers before a single
// pixel is touched; the per-row loops below then run without bounds checks.
#include "compositor/compositor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "compositor/blend.h"
#include "compositor/draw_record.h"
#include "compositor/drawing.h"

namespace plat {
namespace detail {
namespace {

// The decoder's limits too: far beyond any picture the game makes, and small enough that a wrong
// size cannot take all the memory.

// The window's canvas: the table of a program's only game, and of any thread that never chose
// another.
Canvas windowCanvas;

uint32_t Clamp255(int v) {
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

Image* TargetImage() {
    const int target = CurrentCanvas().state.target;
    return target == BackBuffer ? nullptr : ImageGet(target);
}

PixelOp CurrentOp(bool transparent, bool sourceHasAlpha) {
    const DrawState& state = CurrentCanvas().state;
    PixelOp op;
    op.mode = state.blendMode;
    op.strength = state.strength;
    op.brightRed = state.brightRed;
    op.brightGreen = state.brightGreen;
    op.brightBlue = state.brightBlue;
    op.colourKey = state.colourKey;
    op.transparent = transparent;
    ChooseRowKind(&op, sourceHasAlpha);
    return op;
}

// One axis of a blit: destination cells start + i and source cells origin + i (or, flipped,
// origin + length - 1 - i) for i in [0, length), both kept inside their buffers. Yields the
// surviving i range as the first destination cell, the first source cell and the count.
struct AxisSpan {
    int dest = 0, source = 0, count = 0;
};

bool ClipAxis(int64_t start, int64_t origin, int64_t length, int64_t destSize, int64_t sourceSize,
              bool flip, AxisSpan* span) {
    int64_t lo = std::max<int64_t>(0, -start);
    int64_t hi = std::min<int64_t>(length, destSize - start);
    if (flip) {
        lo = std::max(lo, origin + length - sourceSize);
        hi = std::min(hi, origin + length);
    } else {
        lo = std::max(lo, -origin);
        hi = std::min(hi, sourceSize - origin);
    }
    if (lo >= hi) return false;
    span->dest = static_cast<int>(start + lo);
    span->source = static_cast<int>(flip ? origin + length - 1 - lo : origin + lo);
    span->count = static_cast<int>(hi - lo);
    return true;
}

// Destination cells [x1, x2) of a box, clipped to [0, size).
bool ClipRange(int64_t x1, int64_t x2, int size, int* lo, int* hi) {
    *lo = static_cast<int>(std::max<int64_t>(x1, 0));
    *hi = static_cast<int>(std::min<int64_t>(x2, size));
    return *lo < *hi;
}

// A source that is also the target is read from a copy, so no row reads pixels it has already
// overwritten.
const uint32_t* SourcePixels(const Image& source, const Image& target,
                             std::vector<uint32_t>* copy) {
    if (&source != &target) return source.pixels.data();
    *copy = source.pixels;
    return copy->data();
}

// Stamps a call with the state it runs under; only reached while a recorder is installed.
void Record(DrawCall call) {
    const DrawState& state = CurrentCanvas().state;
    call.target = state.target;
    call.blendMode = state.blendMode;
    call.strength = state.strength;
    call.brightRed = state.brightRed;
    call.brightGreen = state.brightGreen;
    call.brightBlue = state.brightBlue;
    call.colourKey = state.colourKey;
    drawRecorder->calls.push_back(call);
}

void FillRect(Image* target, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
    int left, right, top, bottom;
    if (!ClipRange(x1, x2, target->width, &left, &right) ||
        !ClipRange(y1, y2, target->height, &top, &bottom)) {
        return;
    }
    const DrawState& state = CurrentCanvas().state;
    const BoxOp op = MakeBoxOp(colour, state.blendMode, state.strength, state.brightRed,
                               state.brightGreen, state.brightBlue);
    if (op.kind == BoxKind::Nothing) return;
    for (int y = top; y < bottom; ++y) {
        BoxRow(&target->pixels[static_cast<size_t>(y) * target->width + left], right - left, op);
    }
}

}  // namespace

constinit thread_local Canvas* currentCanvas = nullptr;

void UseCanvas(Canvas* canvas) {
    currentCanvas = canvas;
}

Canvas& CurrentCanvas() {
    Canvas* canvas = currentCanvas;
    return canvas != nullptr ? *canvas : windowCanvas;
}

int ImageAdd(Image image) {
    Canvas& canvas = CurrentCanvas();
    canvas.pixelsHeld += int64_t{image.width} * image.height;
    canvas.images.push_back(std::make_unique<Image>(std::move(image)));
    return static_cast<int>(canvas.images.size() - 1);
}

int64_t ImagePixelsHeld() {
    return CurrentCanvas().pixelsHeld;
}

void SetDrawingOff(bool off) {
    CurrentCanvas().drawingOff = off;
}

bool DrawingOff() {
    return CurrentCanvas().drawingOff;
}

void SetKeepsNoPixels(bool on) {
    CurrentCanvas().keepsNoPixels = on;
}

bool KeepsNoPixels() {
    return CurrentCanvas().keepsNoPixels;
}

Image* ImageGet(int handle) {
    std::vector<std::unique_ptr<Image>>& images = CurrentCanvas().images;
    if (handle < 0 || static_cast<size_t>(handle) >= images.size()) return nullptr;
    return images[static_cast<size_t>(handle)].get();
}

}  // namespace detail

void FreeImage(int image) {
    // The handle is not reused: a stale copy of it draws nothing rather than another image.
    detail::Canvas& canvas = detail::CurrentCanvas();
    auto& images = canvas.images;
    if (image >= 0 && static_cast<size_t>(image) < images.size() && images[image]) {
        canvas.pixelsHeld -= int64_t{images[image]->width} * images[image]->height;
        images[image].reset();
    }
}

namespace detail {

void ImagesReleaseAll() {
    Canvas& canvas = CurrentCanvas();
    canvas.images.clear();
    canvas.pixelsHeld = 0;
    canvas.state = DrawState{};
    canvas.backBuffer = BackBufferBlit{};
    canvas.drawingOff = false;
    canvas.keepsNoPixels = false;
}

const BackBufferBlit& BackBufferContent() {
    return CurrentCanvas().backBuffer;
}

}  // namespace detail

using detail::Image;
using detail::ImageGet;

int SetDrawTarget(int image) {
    if (image == BackBuffer) {
        detail::CurrentCanvas().state.target = BackBuffer;
        return 0;
    }
    const Image* target = ImageGet(image);
    if (!target || !target->drawable) return -1;
    detail::CurrentCanvas().state.target = image;
    return 0;
}

void ClearDrawTarget() {
    if (detail::drawRecorder) detail::Record({.kind = DrawKind::Clear});
    if (detail::CurrentCanvas().drawingOff) return;
    if (detail::CurrentCanvas().state.target == BackBuffer) {
        detail::CurrentCanvas().backBuffer.image = NoImage;
        return;
    }
    if (Image* target = detail::TargetImage()) {
        detail::FillPixels(target->pixels.data(), target->pixels.size(), 0xFF000000u);
    }
}

void DrawImage(int x, int y, int image, int transparent) {
    const Image* source = ImageGet(image);
    if (!source) return;
    DrawImageRegion(x, y, 0, 0, source->width, source->height, image, transparent, 0, 0);
}

void DrawImageRegion(int x, int y, int srcX, int srcY, int width, int height, int image,
                     int transparent, int flipX, int flipY) {
    if (detail::drawRecorder) {
        detail::Record({.kind = DrawKind::Region,
                        .image = image,
                        .x = x,
                        .y = y,
                        .srcX = srcX,
                        .srcY = srcY,
                        .width = width,
                        .height = height,
                        .transparent = transparent != 0,
                        .flipX = flipX != 0,
                        .flipY = flipY != 0});
    }
    if (detail::CurrentCanvas().drawingOff) return;
    const Image* source = ImageGet(image);
    Image* target = detail::TargetImage();
    if (!source || !target || width <= 0 || height <= 0) return;
    detail::AxisSpan cols, rows;
    if (!detail::ClipAxis(x, srcX, width, target->width, source->width, flipX != 0, &cols) ||
        !detail::ClipAxis(y, srcY, height, target->height, source->height, flipY != 0, &rows)) {
        return;
    }
    const detail::PixelOp op = detail::CurrentOp(transparent != 0, source->hasAlpha);
    if (op.kind == detail::RowKind::Nothing) return;
    std::vector<uint32_t> copy;
    const uint32_t* sourcePixels = detail::SourcePixels(*source, *target, &copy);
    for (int i = 0; i < rows.count; ++i) {
        const int sy = flipY ? rows.source - i : rows.source + i;
        uint32_t* dest =
            &target->pixels[static_cast<size_t>(rows.dest + i) * target->width + cols.dest];
        const uint32_t* from = sourcePixels + static_cast<size_t>(sy) * source->width;
        if (flipX) {
            detail::DrawRow(dest, detail::ReversedSource{from + cols.source}, cols.count, op);
        } else {
            detail::DrawRow(dest, detail::ForwardSource{from + cols.source}, cols.count, op);
        }
    }
}

void DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent) {
    if (detail::drawRecorder) {
        detail::Record({.kind = DrawKind::Stretched,
                        .image = image,
                        .x = x1,
                        .y = y1,
                        .x2 = x2,
                        .y2 = y2,
                        .transparent = transparent != 0});
    }
    if (detail::CurrentCanvas().drawingOff) return;
    const Image* source = ImageGet(image);
    if (!source || x2 <= x1 || y2 <= y1) return;
    if (detail::CurrentCanvas().state.target == BackBuffer) {
        detail::CurrentCanvas().backBuffer = detail::BackBufferBlit{image, x1, y1, x2, y2};
        return;
    }
    Image* target = detail::TargetImage();
    if (!target) return;
    int left, right, top, bottom;
    if (!detail::ClipRange(x1, x2, target->width, &left, &right) ||
        !detail::ClipRange(y1, y2, target->height, &top, &bottom)) {
        return;
    }
    const detail::PixelOp op = detail::CurrentOp(transparent != 0, source->hasAlpha);
    if (op.kind == detail::RowKind::Nothing) return;

    // Each destination pixel samples the source at its own centre: source cell
    // floor((2u + 1) * sourceSize / (2 * boxSize)) for the u-th cell of the box.
    const int64_t boxWidth = int64_t{x2} - x1, boxHeight = int64_t{y2} - y1;
    std::vector<int>& columnMap = detail::CurrentCanvas().stretchColumns;
    columnMap.resize(static_cast<size_t>(right - left));
    for (int x = left; x < right; ++x) {
        const int64_t u = x - int64_t{x1};
        columnMap[static_cast<size_t>(x - left)] =
            static_cast<int>((2 * u + 1) * source->width / (2 * boxWidth));
    }
    std::vector<uint32_t> copy;
    const uint32_t* sourcePixels = detail::SourcePixels(*source, *target, &copy);
    const int count = right - left;
    int previousRow = -1;
    for (int y = top; y < bottom; ++y) {
        const int64_t v = y - int64_t{y1};
        const int sy = static_cast<int>((2 * v + 1) * source->height / (2 * boxHeight));
        uint32_t* dest = &target->pixels[static_cast<size_t>(y) * target->width + left];
        // A copy that ignores the destination repeats the row above when it samples the same
        // source row, which is most rows of an enlargement.
        if (sy == previousRow && detail::IsPlainCopy(op.kind)) {
            std::memcpy(dest, dest - target->width, static_cast<size_t>(count) * 4);
            continue;
        }
        const uint32_t* from = sourcePixels + static_cast<size_t>(sy) * source->width;
        detail::DrawRow(dest, detail::MappedSource{from, columnMap.data()}, count, op);
        previousRow = sy;
    }
}

void DrawBox(int x1, int y1, int x2, int y2, uint32_t colour, int filled) {
    if (detail::drawRecorder) {
        detail::Record({.kind = DrawKind::Box,
                        .x = x1,
                        .y = y1,
                        .x2 = x2,
                        .y2 = y2,
                        .filled = filled != 0,
                        .colour = colour});
    }
    if (detail::CurrentCanvas().drawingOff) return;
    Image* target = detail::TargetImage();
    if (!target || x2 <= x1 || y2 <= y1) return;
    if (filled) {
        detail::FillRect(target, x1, y1, x2, y2, colour);
        return;
    }
    // Each pixel of the outline is drawn once, so a blended outline has even corners.
    const int64_t left = x1, top = y1, right = x2, bottom = y2;
    detail::FillRect(target, left, top, right, top + 1, colour);
    if (bottom - 1 > top) detail::FillRect(target, left, bottom - 1, right, bottom, colour);
    detail::FillRect(target, left, top + 1, left + 1, bottom - 1, colour);
    if (right - 1 > left) detail::FillRect(target, right - 1, top + 1, right, bottom - 1, colour);
}

void SetBlendMode(int mode, int strength) {
    detail::CurrentCanvas().state.blendMode =
        (mode == BlendAlpha || mode == BlendAdd) ? mode : BlendNone;
    detail::CurrentCanvas().state.strength = detail::Clamp255(strength);
}

void SetDrawBrightness(int red, int green, int blue) {
    detail::CurrentCanvas().state.brightRed = detail::Clamp255(red);
    detail::CurrentCanvas().state.brightGreen = detail::Clamp255(green);
    detail::CurrentCanvas().state.brightBlue = detail::Clamp255(blue);
}

uint32_t MakeColour(int red, int green, int blue) {
    return 0xFF000000u | detail::Clamp255(red) << 16 | detail::Clamp255(green) << 8 |
           detail::Clamp255(blue);
}

void SetTransparentColour(int red, int green, int blue) {
    detail::CurrentCanvas().state.colourKey = MakeColour(red, green, blue) & 0xFFFFFFu;
}

void SetDrawableImageCreation(int enabled) {
    detail::CurrentCanvas().state.drawableCreation = enabled != 0;
}

int MakeOffscreenSurface(int width, int height, int alpha) {
    if (width <= 0 || height <= 0 || width > detail::MaxImageSide ||
        height > detail::MaxImageSide || int64_t{width} * height > detail::MaxImagePixels) {
        return NoImage;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.drawable = detail::CurrentCanvas().state.drawableCreation;
    // A surface with alpha starts see-through, so drawing it with transparency shows only what
    // was drawn into it.
    image.hasAlpha = alpha != 0;
    // A canvas that keeps no pixels draws nothing for good: its surfaces, like its pictures, keep
    // their size alone.
    if (detail::KeepsNoPixels()) return detail::ImageAdd(std::move(image));
    try {
        image.pixels.assign(static_cast<size_t>(width) * height, alpha ? 0u : 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return NoImage;
    }
    return detail::ImageAdd(std::move(image));
}

bool ImageSize(int image, int* width, int* height) {
    const Image* found = ImageGet(image);
    if (!found) return false;
    if (width) *width = found->width;
    if (height) *height = found->height;
    return true;
}

const uint32_t* ImagePixels(int image) {
    const Image* found = ImageGet(image);
    return found ? found->pixels.data() : nullptr;
}

}  // namespace plat
