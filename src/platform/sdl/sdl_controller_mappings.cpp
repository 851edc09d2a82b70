// Game controller mappings beyond SDL's own: a player adds a pad SDL does not know by putting
// its line (SDL's mapping format, with its platform field as in the shared collections of such
// lines) into gamecontrollerdb.txt in their own folder.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace plat::detail {

void LoadControllerMappings() {
    const std::string user = UserFolder();
    if (user.empty()) return;
    const std::string path = user + "gamecontrollerdb.txt";
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
        if (SDL_GameControllerAddMappingsFromFile(path.c_str()) < 0) {
            std::fprintf(stderr, "zq: %s cannot be read: %s\n", path.c_str(), SDL_GetError());
        }
    }
    // SDL reads SDL_GAMECONTROLLERCONFIG at start, before the file above: its lines are added
    // once more (as SDL adds them: every line, with or without a platform field) so that what
    // the environment says about a pad still wins over the file.
    if (const char* config = std::getenv("SDL_GAMECONTROLLERCONFIG"); config && *config) {
        std::string lines = config;
        size_t start = 0;
        while (start < lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(start, end - start);
            if (!line.empty()) SDL_GameControllerAddMapping(line.c_str());
            start = end + 1;
        }
    }
}

}  // namespace plat::detail
