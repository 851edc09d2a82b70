/*
 * Converts between Picture's 0xAARRGGBB pixels and PNG files through libpng's simplified png_image
 * interface. WritePng repacks the pixels into a byte buffer before handing it to libpng. ReadPng
 * has libpng decode straight into the pixel vector. Both put a failure message, prefixed with the
 * path, into the optional error string.
 */
#include "png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace tools {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
    // The first pixel whose alpha is below 0xFF switches the file to RGBA; an empty picture stays
    // opaque and is written as RGB.
    bool opaque = true;
    for (uint32_t p : picture.pixels) {
        if ((p >> 24) != 0xFF) {
            opaque = false;
            break;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    const int channels = opaque ? 3 : 4;
    // Tightly packed bytes with no row padding: a 2x2 opaque picture takes 2*2*3 = 12 bytes.
    std::vector<uint8_t> bytes(picture.pixels.size() * channels);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t p = picture.pixels[i];
        // Red comes from bits 16-23, green from 8-15 and blue from 0-7; alpha, from the top byte,
        // is stored only in the RGBA layout.
        bytes[i * channels + 0] = static_cast<uint8_t>(p >> 16);
        bytes[i * channels + 1] = static_cast<uint8_t>(p >> 8);
        bytes[i * channels + 2] = static_cast<uint8_t>(p);
        if (!opaque) bytes[i * channels + 3] = static_cast<uint8_t>(p >> 24);
    }
    // Row stride 0 lets libpng work out the packed stride from width and format; no colormap is
    // used.
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        if (error) *error = path + ": " + image.message;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // little-endian bytes of 0xAARRGGBB
    // The picture is sized from the header that begin_read filled in, so finish_read has
    // width*height pixels to write into.
    Picture out(static_cast<int>(image.width), static_cast<int>(image.height), 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        if (error) *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    *picture = std::move(out);
    return true;
}

}  // namespace tools
