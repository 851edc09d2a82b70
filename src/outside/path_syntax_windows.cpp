// Windows names folders with either separator.
#include "outside/path_syntax.h"

namespace outside {

size_t DriveLength(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

bool EndsInDroppableSeparator(const std::string& path) {
    if (path.back() == '\\') return path[path.size() - 2] != ':';
    return path.back() == '/';
}

}  // namespace outside
