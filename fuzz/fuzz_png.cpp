// Feeds arbitrary bytes to the PNG decoder; whatever decodes is then drawn onto a small surface
// in every mode, flipped, stretched and partly off the edges, so the compositor sees pictures of
// any size and alpha the decoder can produce.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "compositor/compositor.h"
#include "platform/platform.h"
#include "platform/png_codec.h"

namespace {

uint32_t BigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The input with every whole chunk's checksum made right. Most mutations would otherwise stop at
// a checksum, and the decoder behind it would hardly be reached.
std::vector<uint8_t> WithChecksums(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + size);
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = BigEndian(&out[at]);
        if (length > size - at - 12) break;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &out[at + 4], length + 4));
        for (int i = 0; i < 4; ++i)
            out[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    base::Result<plat::detail::Image> decoded = plat::detail::DecodePng(data, size);
    if (!decoded) {
        const std::vector<uint8_t> repaired = WithChecksums(data, size);
        decoded = plat::detail::DecodePng(repaired.data(), repaired.size());
        if (!decoded) return 0;
    }
    plat::detail::Image& image = *decoded;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        __builtin_trap();
    }
    plat::detail::ImagesReleaseAll();
    plat::SetDrawableImageCreation(1);
    const int target = plat::MakeOffscreenSurface(40, 30, 0);
    plat::SetDrawTarget(target);
    const int w = image.width, h = image.height;
    const int handle = plat::detail::ImageAdd(std::move(image));

    // Positions that depend on the input, so the corpus covers many clippings.
    const int x = static_cast<int>(size % 61) - 30, y = static_cast<int>(size % 47) - 23;
    plat::DrawImage(x, y, handle, 1);
    plat::DrawImageRegion(-x, -y, w / 3, h / 3, w, h, handle, 0, 1, 1);
    plat::SetBlendMode(plat::BlendAlpha, static_cast<int>(size % 256));
    plat::SetDrawBrightness(200, 100, 50);
    plat::DrawImage(y, x, handle, 1);
    plat::DrawImageStretched(x, y, x + 2 * w + 1, y + h / 2 + 1, handle, 1);
    plat::SetBlendMode(plat::BlendAdd, 255 - static_cast<int>(size % 256));
    plat::DrawImageRegion(x, -y, -w, h, w * 2, h * 2, handle, 1, 1, 0);
    plat::DrawBox(x, y, x + w, y + h, 0xFF123456u, 0);
    plat::DrawImageStretched(0, 0, 40, 30, handle, 0);
    plat::detail::ImagesReleaseAll();
    return 0;
}
