// The compositor's operations: the drawing calls, the draw state and the image table's queries.
// They make pixels in memory and touch nothing outside the program; the platform (platform.h)
// loads images from files and shows the back buffer.
#pragma once

#include <cstdint>

namespace plat {

// ---- Drawing ----
//
// Pixels are 32-bit 0xAARRGGBB. Blend arithmetic, per channel c of the source (after the
// brightness multiplier: c' = c * bright / 255) against the destination d, with the image's own
// alpha a (255 for images without alpha; only honoured when drawn with transparency) and the
// mode's strength s, all divisions rounding to nearest (Mul255):
//   BlendNone:  out = d + (c' - d) * a / 255                  (a plain copy when a = 255)
//   BlendAlpha: out = d + (c' - d) * (s * a / 255) / 255
//   BlendAdd:   out = min(255, d + c' * (s * a / 255) / 255)
// Boxes use the same rules with a = 255. The destination keeps alpha 255.
// With transparency on, source pixels of exactly the transparent colour (red 0, green 128,
// blue 128 by default) and pixels of alpha 0 are skipped.

constexpr int BackBuffer = -2;
constexpr int NoImage = -1;

enum BlendMode { BlendNone = 0, BlendAlpha = 1, BlendAdd = 2 };

// The transparent argument of the image calls, and the flips of DrawImageRegion.
constexpr int DrawOpaque = 0;
constexpr int DrawTransparent = 1;
constexpr int NoFlip = 0;
constexpr int Flip = 1;
// The filled argument of DrawBox.
constexpr int BoxOutline = 0;
constexpr int BoxFilled = 1;

// Later drawing goes to this image (or the back buffer). Returns 0, or -1 for an unknown handle
// (the target then stays as it was).
int SetDrawTarget(int image);
// Fills the whole draw target with black.
void ClearDrawTarget();
void DrawImage(int x, int y, int image, int transparent);
void DrawImageRegion(int x, int y, int srcX, int srcY, int width, int height, int image,
                     int transparent, int flipX, int flipY);
// Scales the whole image onto the box x1 <= x < x2, y1 <= y < y2 (nearest neighbour).
void DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent);
// filled: x1 <= x < x2, y1 <= y < y2; an empty or inverted box draws nothing. Not filled: the
// one-pixel outline of the same box.
void DrawBox(int x1, int y1, int x2, int y2, uint32_t colour, int filled);
void SetBlendMode(int mode, int strength);
void SetDrawBrightness(int red, int green, int blue);
uint32_t MakeColour(int red, int green, int blue);
void SetTransparentColour(int red, int green, int blue);
// While non-zero, MakeOffscreenSurface makes images that can be draw targets.
void SetDrawableImageCreation(int enabled);
// A new black image; -1 when the size is not positive or too large.
int MakeOffscreenSurface(int width, int height, int alpha);

// ---- The image table ----

// Releases an image; its handle then draws nothing. Unknown handles are ignored.
void FreeImage(int image);
// The size of an image; false for an unknown handle.
bool ImageSize(int image, int* width, int* height);
// Read access to an image's pixels (row-major, width * height); nullptr for an unknown handle.
const uint32_t* ImagePixels(int image);

}  // namespace plat
