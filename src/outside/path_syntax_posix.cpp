/*
 * POSIX paths name no drive, and any trailing '/' may be dropped.
 */
#include "outside/path_syntax.h"

namespace outside {

size_t DriveLength(const std::string&) {
    return 0;
}

bool EndsInDroppableSeparator(const std::string& path) {
    return path.back() == '/';
}

}  // namespace outside
