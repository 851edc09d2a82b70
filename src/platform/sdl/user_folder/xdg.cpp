// Where the player's own files go on a system that follows the base-directory convention: decided
// here, so no library's fallback can pick a place (an installation, the working directory).
#include <cstdlib>
#include <string>

#include "outside/own_folder.h"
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

}  // namespace plat
