// Game controller mappings beyond SDL's own: a player adds a pad SDL does not know by putting
// its line (SDL's mapping format) into gamecontrollerdb.txt in their own folder.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // SDL reads SDL_GAMECONTROLLERCONFIG at start, before the file above: read it once more so
    // that what the environment says about a pad still wins over the file.
    if (const char* config = std::getenv("SDL_GAMECONTROLLERCONFIG"); config && *config) {
        SDL_GameControllerAddMappingsFromRW(
            SDL_RWFromConstMem(config, static_cast<int>(std::strlen(config))), 1);
    }
}

}  // namespace plat::detail
