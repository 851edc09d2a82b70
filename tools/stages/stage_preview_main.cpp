// zq_stagepreview: draws whole stage maps with the game's tile sheet.
// Usage: zq_stagepreview <tile sheet.png> <out dir> <map.fmf>...; areaNN.fmf becomes stageNN.png.
// A missing tile sheet is not an error: flat colours stand in for it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "map_file.h"
#include "png_io.h"
#include "stage_preview.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: zq_stagepreview <tile sheet.png> <out dir> <map.fmf>...\n");
        return 2;
    }
    tools::Picture sheet;
    std::string error;
    // An unreadable sheet only warns; haveSheet then passes null so flat colours are used.
    bool haveSheet = tools::ReadPng(argv[1], &sheet, &error);
    if (!haveSheet) {
        std::fprintf(stderr, "%s: %s; drawing flat colours instead\n", argv[1], error.c_str());
    }
    fs::path outDir = argv[2];
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create the folder: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    // The first map that fails to load, has a bad header or cannot be written stops the run with
    // 1.
    for (int i = 3; i < argc; ++i) {
        base::Result<stages::MapFile> loaded = stages::LoadMapFile(argv[i]);
        if (!loaded) {
            std::fprintf(stderr, "%s: %s\n", argv[i], loaded.error().c_str());
            return 1;
        }
        const stages::MapFile& map = *loaded;
        if (!stages::HeaderProblems(map).empty()) {
            // Only the first header problem is printed.
            std::fprintf(stderr, "%s: %s\n", argv[i], stages::HeaderProblems(map)[0].c_str());
            return 1;
        }
        std::string stem = fs::path(argv[i]).stem().string();
        // rfind at position 0 is a prefix test: area07 becomes stage07, other names keep their
        // stem.
        if (stem.rfind("area", 0) == 0) stem = "stage" + stem.substr(4);
        fs::path outPath = outDir / (stem + ".png");
        tools::Picture picture =
            stages::RenderStage(stages::TileLayer(map), haveSheet ? &sheet : nullptr);
        if (!tools::WritePng(outPath.string(), picture, &error)) {
            std::fprintf(stderr, "%s: %s\n", outPath.string().c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
