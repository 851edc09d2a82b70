// An X or Wayland display is named in the environment, or there is none to show a window on.
#include <SDL.h>

#include "platform/sdl/sdl_display.h"

namespace plat {

bool NoDisplayNamed() {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    return (x11 == nullptr || x11[0] == '\0') && (wayland == nullptr || wayland[0] == '\0');
}

}  // namespace plat
