// zq_desktop_icons ICON.png OUT_DIR: the desktop's icons of the game, made from the window icon
// (pixel art) scaled by whole numbers so every pixel stays a sharp square:
// OUT_DIR/SIZExSIZE/apps/zq.png for each size the desktop menus ask for.
#include <cstdio>
#include <filesystem>
#include <string>

#include "icon_scale.h"
#include "png_io.h"

namespace {

constexpr int IconSizes[] = {32, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zq_desktop_icons ICON.png OUT_DIR\n");
        return 2;
    }
    tools::Picture icon;
    std::string error;
    if (!tools::ReadPng(argv[1], &icon, &error)) {
        std::fprintf(stderr, "zq_desktop_icons: %s\n", error.c_str());
        return 1;
    }
    if (icon.width != icon.height || icon.width <= 0) {
        std::fprintf(stderr, "zq_desktop_icons: %s is not square\n", argv[1]);
        return 1;
    }
    for (const int size : IconSizes) {
        if (size % icon.width != 0) {
            std::fprintf(stderr, "zq_desktop_icons: %d is not a whole multiple of %d\n", size,
                         icon.width);
            return 1;
        }
        const tools::Picture out = tools::ScaledIcon(icon, size / icon.width, size, 0);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / name / "apps";
        std::filesystem::create_directories(folder);
        if (!tools::WritePng((folder / "zq.png").string(), out, &error)) {
            std::fprintf(stderr, "zq_desktop_icons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
