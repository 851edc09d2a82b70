// The desktop's answers to where the program is (from SDL) and where the player's own files go
// (decided here, by the base-directory convention, so no library's fallback can pick a place).
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "outside/own_folder.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace plat {

namespace {

// An environment variable's value when it is an absolute path; the convention says a relative
// one is to be ignored, and it would name a place under whatever the working directory is.
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : "";
}

}  // namespace

bool DataIsDeliveredToWorkingFolder() {
    return false;
}

std::string UserFolder() {
    std::string base = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = AbsoluteFromEnvironment("HOME");
        if (home.empty()) return "";
        base = home + "/.local/share";
    }
    const std::string folder = base + "/zq";
    return outside::MakeOwnFolder(folder) ? folder + "/" : "";
}

namespace detail {

std::string ProgramFolder() {
    std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), SDL_free);
    return base ? std::string(base.get()) : "";
}

}  // namespace detail

}  // namespace plat
