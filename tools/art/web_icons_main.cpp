// zq_web_icons ICON.png OUT_DIR: the web page's icons of the game, made from the window icon the
// way the desktop's are: OUT_DIR/icon-SIZE.png at the sizes browsers and home screens ask for,
// and OUT_DIR/icon-maskable-512.png, the icon inside the safe circle of a maskable icon (a home
// screen may crop it to any shape) on the page's black.
#include <cstdio>
#include <filesystem>
#include <string>

#include "icon_scale.h"
#include "png_io.h"

namespace {

constexpr int IconSizes[] = {32, 192, 512};
constexpr int MaskableSize = 512;
// A maskable icon's content must stay inside the circle of 40% of its side around the centre:
// a 32-pixel icon at 9x is 288 pixels, whose corners lie 204 pixels from the centre.
constexpr int MaskableScale = 9;
constexpr uint32_t PageBlack = 0xFF000000u;

bool Write(const std::filesystem::path& path, const tools::Picture& picture) {
    std::string error;
    if (tools::WritePng(path.string(), picture, &error)) return true;
    std::fprintf(stderr, "zq_web_icons: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zq_web_icons ICON.png OUT_DIR\n");
        return 2;
    }
    tools::Picture icon;
    std::string error;
    if (!tools::ReadPng(argv[1], &icon, &error)) {
        std::fprintf(stderr, "zq_web_icons: %s\n", error.c_str());
        return 1;
    }
    if (icon.width != icon.height || icon.width <= 0 || MaskableSize < icon.width * MaskableScale) {
        std::fprintf(stderr, "zq_web_icons: %s is not a square of at most %d pixels\n", argv[1],
                     MaskableSize / MaskableScale);
        return 1;
    }
    const std::filesystem::path folder(argv[2]);
    std::filesystem::create_directories(folder);
    for (const int size : IconSizes) {
        if (size % icon.width != 0) {
            std::fprintf(stderr, "zq_web_icons: %d is not a whole multiple of %d\n", size,
                         icon.width);
            return 1;
        }
        const tools::Picture out = tools::ScaledIcon(icon, size / icon.width, size, 0);
        if (!Write(folder / ("icon-" + std::to_string(size) + ".png"), out)) return 1;
    }
    const tools::Picture maskable = tools::ScaledIcon(icon, MaskableScale, MaskableSize, PageBlack);
    return Write(folder / "icon-maskable-512.png", maskable) ? 0 : 1;
}
