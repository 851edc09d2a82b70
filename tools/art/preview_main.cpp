// zq_artpreview GAME_DIR OUT_DIR: preview sheets of the built art.
// zq_artpreview --check GAME_DIR: checks the built art files and reports what is wrong.
#include <cstdio>
#include <cstring>
#include <string>

#include "preview.h"

int main(int argc, char** argv) {
    std::string message;
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        bool ok = art::CheckGameArt(argv[2], &message);
        std::fputs(message.c_str(), ok ? stdout : stderr);
        return ok ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: zq_artpreview GAME_DIR OUT_DIR | --check GAME_DIR\n");
        return 2;
    }
    if (!art::WritePreviews(argv[1], argv[2], &message)) {
        std::fprintf(stderr, "zq_artpreview: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
