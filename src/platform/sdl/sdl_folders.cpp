// The desktop's answers to where the program is and where the player's own files go, from SDL.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace plat {

std::string UserFolder() {
    std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetPrefPath("", "zq"), SDL_free);
    return path ? std::string(path.get()) : "";
}

namespace detail {

std::string ProgramFolder() {
    std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), SDL_free);
    return base ? std::string(base.get()) : "";
}

}  // namespace detail

}  // namespace plat
