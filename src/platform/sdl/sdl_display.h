// Whether the environment names a display the window could be shown on, by the system's rule.
#pragma once

namespace plat {

// True when no display server is named, so only the console's own display could show a window.
bool NoDisplayNamed();

}  // namespace plat
