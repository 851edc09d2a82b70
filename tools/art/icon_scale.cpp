#include "icon_scale.h"

namespace tools {

namespace {

// The game's colour key, see-through in an icon as in the window's.
constexpr uint32_t ColourKey = 0x008080;

}  // namespace

Picture ScaledIcon(const Picture& icon, int scale, int size, uint32_t background) {
    Picture out(size, size, background);
    const int margin = (size - icon.width * scale) / 2;
    for (int y = 0; y < icon.height * scale; ++y) {
        for (int x = 0; x < icon.width * scale; ++x) {
            const uint32_t p = icon.at(x / scale, y / scale);
            if ((p & 0xFFFFFF) == ColourKey) continue;
            if ((p >> 24) == 0 && background != 0) continue;
            out.at(margin + x, margin + y) = p;
        }
    }
    return out;
}

}  // namespace tools
