// How this system writes a path: which separators end a folder's name, and whether a path starts
// with a drive. Only Windows has drives and a root that keeps its separator ("C:\").
#pragma once

#include <cstddef>
#include <string>

namespace outside {

// The length of the path's drive ("C:"), or 0 when it names none.
size_t DriveLength(const std::string& path);

// True when the path, of two characters or more, ends in a separator that can be dropped
// without changing the folder it names (a drive's root keeps its own).
bool EndsInDroppableSeparator(const std::string& path);

}  // namespace outside
