// Internal to the platform layer: PNG decoding from memory and encoding, through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "compositor/compositor.h"

namespace plat::detail {

// Decodes any PNG into 32-bit pixels. A failure, saying why, for broken data or a picture wider or
// higher than MaxLoadedImageSide or of more than maxPixels pixels.
base::Result<Image> DecodePng(const uint8_t* data, size_t size, int64_t maxPixels = MaxImagePixels);
// Pixels as the bytes of a PNG file, or why they cannot be.
base::Result<std::string> EncodePng(const uint32_t* pixels, int width, int height);

}  // namespace plat::detail
