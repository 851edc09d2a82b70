// The desktop's answer to where the program is (from SDL). Where the player's own files go is
// the system's own rule: user_folder/xdg.cpp or user_folder/windows.cpp.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace plat {

bool DataIsDeliveredToWorkingFolder() {
    return false;
}

namespace detail {

std::string ProgramFolder() {
    std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), SDL_free);
    return base ? std::string(base.get()) : "";
}

}  // namespace detail

}  // namespace plat
