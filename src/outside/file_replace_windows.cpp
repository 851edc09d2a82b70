#include <windows.h>

#include "outside/file_replace.h"

namespace outside {

bool ReplaceFileWith(const std::string& finished, const std::string& target) {
    // Windows' C rename refuses an existing target.
    return MoveFileExA(finished.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace outside
