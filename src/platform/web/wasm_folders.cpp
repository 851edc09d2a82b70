// In a WebAssembly build (the page, and the program under node) there is no installed program
// folder and no per-user folder: the game's files live in its working folder (the page's own
// file system, or the folder node was started in).
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace plat {

std::string UserFolder() {
    return "";
}

namespace detail {

std::string ProgramFolder() {
    return "";
}

}  // namespace detail

}  // namespace plat
