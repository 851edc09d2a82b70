#include "outside/file_replace.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace outside {

bool ReplaceFileWith(const std::string& finished, const std::string& target) {
#ifdef _WIN32
    // Windows' C rename refuses an existing target.
    return MoveFileExA(finished.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(finished.c_str(), target.c_str()) == 0;
#endif
}

}  // namespace outside
