// Here the data is installed under the prefix's share folder, apart from the program.
#include "outside/install_layout.h"

namespace outside {

bool DataBesideProgram() {
    return false;
}

}  // namespace outside
