// Puts a finished file in the place of another in one step, so a reader sees the old file or the
// new one, never neither.
#pragma once

#include <string>

namespace outside {

bool ReplaceFileWith(const std::string& finished, const std::string& target);

}  // namespace outside
