/*
 * Decodes a PNG with libpng's simple API into one 32-bit value per pixel; on failure returns false
 * and leaves `pixels` untouched.
 */
#include "support/png_read.h"

#include <png.h>

namespace testsupport {

bool ReadPng(const std::string& path, Pixels* pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;  // the bytes of 0xAARRGGBB on a little-endian machine
    Pixels out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // One 32-bit value per pixel; the zero stride below means the rows are packed with no padding.
    out.data.resize(static_cast<size_t>(out.width) * out.height);
    if (!png_image_finish_read(&image, nullptr, out.data.data(), 0, nullptr)) return false;
    *pixels = std::move(out);
    return true;
}

}  // namespace testsupport
