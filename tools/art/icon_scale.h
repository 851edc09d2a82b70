// The game's icons from the window icon (pixel art): scaled by whole numbers so every pixel stays
// a sharp square, the colour key see-through, on a canvas of any size.
#pragma once

#include <cstdint>

#include "png_io.h"

namespace tools {

// The icon scaled by `scale`, centred on a `size` x `size` canvas filled with `background`
// (0xAARRGGBB; 0 is see-through). The colour key's pixels show the background.
Picture ScaledIcon(const Picture& icon, int scale, int size, uint32_t background);

}  // namespace tools
