// Writing a file the player keeps (data.dat) without ever widening who may read it or writing
// where the player did not mean: the rule for links, and the atomic replacement.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace outside {

// The file a save at `path` really writes: `path` itself when it is not a link (or not there
// yet), the link's target when that is a regular file of the player's own, so a deliberate link
// keeps working. A failure for any other link (to someone else's file, to a folder or a device,
// or to nothing).
base::Result<std::string> SaveTarget(const std::string& path);

// Writes the bytes to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so a crash never leaves a short file. The new file takes the permission bits of the
// file it replaces (a new one gets the usual ones). The temporary file is created anew, never
// through a link; a stale one is removed only when it is a plain file of this user. On any
// failure the old file stays.
base::Result<void> ReplaceAtomically(const std::string& path, const void* data, uint64_t size);

}  // namespace outside
