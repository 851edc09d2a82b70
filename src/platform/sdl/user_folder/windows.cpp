// Where the player's own files go on Windows: the system's per-user folder for programs'
// files, %APPDATA%\zq\, as SDL finds it (made when missing).
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/platform.h"

namespace plat {

std::string UserFolder() {
    std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetPrefPath("", "zq"), SDL_free);
    return path ? std::string(path.get()) : "";
}

}  // namespace plat
