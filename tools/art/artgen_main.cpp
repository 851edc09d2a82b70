// zq_artgen PALETTE ART... GAMEDIR: builds every picture and animation set of the game.
#include <cstdio>
#include <string>
#include <vector>

#include "generate.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zq_artgen PALETTE ART_FILE... GAME_DIR\n");
        return 2;
    }
    std::vector<std::string> artFiles(argv + 2, argv + argc - 1);
    art::Palette palette;
    art::ArtSource source;
    std::string error;
    if (!art::LoadArt(argv[1], artFiles, &palette, &source, &error) ||
        !art::GenerateArt(source, palette, argv[argc - 1], &error)) {
        std::fprintf(stderr, "zq_artgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
