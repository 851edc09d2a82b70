// PNG decoding and encoding through libpng's simplified interface, which converts every colour
// type, bit depth, palette and transparency chunk to 8-bit RGBA for us and reports broken data
// as a failed call rather than a jump out of our code.
#include "platform/png_codec.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <string>

#include "base/size_limits.h"

namespace plat::detail {
namespace {

// On a little-endian machine libpng's BGRA bytes are exactly our 0xAARRGGBB words.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace

base::Result<Image> DecodePng(const uint8_t* data, size_t size, int64_t maxPixels) {
    if (!data || size == 0) return base::Fail("is empty");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        return base::Fail(std::string("is not a readable PNG picture (") + png.message + ")");
    }
    // The size limits keep a small file from asking for gigabytes: the header is read before
    // any pixel memory is taken.
    const uint64_t count = uint64_t{png.width} * png.height;
    if (png.width == 0 || png.height == 0 ||
        png.width > static_cast<png_uint_32>(MaxLoadedImageSide) ||
        png.height > static_cast<png_uint_32>(MaxLoadedImageSide) ||
        count > static_cast<uint64_t>(std::min(maxPixels, MaxImagePixels))) {
        png_image_free(&png);
        return base::Fail("is " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                          " pixels, more than may be loaded");
    }
    png.format = kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    try {
        image.pixels.resize(count);
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return base::Fail("is too large for the memory left");
    }
    // Decoded straight into the image, so a picture costs its pixels once, not twice.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        return base::Fail(std::string("is damaged (") + png.message + ")");
    }
    for (uint32_t& p : image.pixels) {
        if constexpr (!kLittleEndian) {
            const auto* rgba = reinterpret_cast<const uint8_t*>(&p);
            p = uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 |
                rgba[2];
        }
        if ((p >> 24) != 0xFF) image.hasAlpha = true;
    }
    return image;
}

base::Result<std::string> EncodePng(const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return base::Fail("has no picture to write");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
    const void* rows = pixels;
    std::vector<uint8_t> bytes;
    if constexpr (!kLittleEndian) {
        bytes.resize(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < bytes.size() / 4; ++i) {
            bytes[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
            bytes[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
            bytes[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
            bytes[i * 4 + 3] = static_cast<uint8_t>(pixels[i] >> 24);
        }
        rows = bytes.data();
    }
    // Encoded in memory, never by libpng's own file writer: that one removes its target when a
    // write fails, whatever the target was. The file is written by outside/output_file.h.
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, rows, 0, nullptr)) {
        return base::Fail(std::string("cannot be encoded (") + png.message + ")");
    }
    std::string encoded(size, '\0');
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rows, 0, nullptr)) {
        return base::Fail(std::string("cannot be encoded (") + png.message + ")");
    }
    encoded.resize(size);
    return encoded;
}

}  // namespace plat::detail
