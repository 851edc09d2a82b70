/*
 * One POSIX rename puts the finished file over any existing target.
 */
#include <cstdio>

#include "outside/file_replace.h"

namespace outside {

bool ReplaceFileWith(const std::string& finished, const std::string& target) {
    return std::rename(finished.c_str(), target.c_str()) == 0;
}

}  // namespace outside
