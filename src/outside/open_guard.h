// What a POSIX open must refuse before it opens a path at all: on a system whose open cannot be
// told not to wait, a path that could hold it for ever (a named pipe with no writer, a device).
#pragma once

#include <string>

#include "base/result.h"

namespace outside {

// A failure when the path must not be opened; what is opened is still checked afterwards,
// should the path change in between.
base::Result<void> RefuseBeforeOpen(const std::string& path);

}  // namespace outside
