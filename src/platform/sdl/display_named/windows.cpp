// Windows has its own display, named by nothing in the environment.
#include "platform/sdl/sdl_display.h"

namespace plat {

bool NoDisplayNamed() {
    return false;
}

}  // namespace plat
