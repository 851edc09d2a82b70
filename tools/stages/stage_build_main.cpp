// zq_stagebuild: turns stage sources into the map files the game opens.
// Usage: zq_stagebuild <source.txt>... <game dir>; each source areaNN.txt becomes
// <game dir>/map_t/areaNN.fmf.
#include <cstdio>
#include <filesystem>
#include <string>

#include "map_file.h"
#include "stage_source.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zq_stagebuild <source.txt>... <game dir>\n");
        return 2;
    }
    // The last argument is the game folder; outputs go to its map_t subfolder, created with its
    // parents when missing, and the error_code form reports failure instead of throwing.
    fs::path outDir = fs::path(argv[argc - 1]) / "map_t";
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create the folder: %s\n", outDir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    // Every argument between the program name and the game folder is a source; the first failure
    // stops with 1, leaving maps already written in place.
    for (int i = 1; i < argc - 1; ++i) {
        std::string sourcePath = argv[i];
        stages::StageSource stage;
        std::string error;
        if (!stages::LoadStageSource(sourcePath, &stage, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // The stem drops folder and extension: src/area03.txt becomes map_t/area03.fmf.
        fs::path outPath = outDir / fs::path(sourcePath).stem();
        outPath += ".fmf";
        if (!stages::SaveMapFile(outPath.string(), stage.grid, &error)) {
            std::fprintf(stderr, "%s: %s\n", outPath.string().c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
