// PNG reading and writing for the content tools: 32-bit pixels 0xAARRGGBB, row-major.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB

    Picture() = default;
    Picture(int w, int h, uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Writes an RGBA PNG (or RGB when every pixel is opaque). Returns false and fills error on failure.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

// Reads any PNG libpng understands, converted to 32-bit pixels.
bool ReadPng(const std::string& path, Picture* picture, std::string* error);

}  // namespace tools
