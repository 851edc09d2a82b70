// A Windows release is one folder, the program beside its data; the player's progress goes to
// their own folder (%APPDATA%\zq).
#include "outside/install_layout.h"

namespace outside {

bool DataBesideProgram() {
    return true;
}

}  // namespace outside
