// Writing a file the player names for the program's output (a screenshot, the state dump, a
// recorded replay, the hash trace). What stands at that name and is not a regular file of the
// player's own (a link, a device, a pipe, a folder, someone else's file) is left as it was and the
// output refused: writing into a device node as root could destroy a disk, and a failed write must
// never remove what the program did not make.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace outside {

// Puts the bytes at `path` in one step: they are written to a temporary file of our own beside it
// (made anew, never through a link), which is then renamed over `path` only if `path` is absent or
// a regular file of the player's own. On any failure only that temporary file is removed. The
// failure says why ("is a link ...", "is not a regular file ...", "cannot be written (...)").
base::Result<void> WriteOutputFile(const std::string& path, const void* data, uint64_t size);

// A file written a piece at a time while the program runs (the hash trace): made anew when
// absent, else a regular file of the player's own emptied in place; refused as above otherwise.
// An open descriptor, or the reason.
base::Result<int> OpenOutputStream(const std::string& path);

}  // namespace outside
