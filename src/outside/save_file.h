// Writing a file the player keeps (data.dat) without ever widening who may read it or writing
// where the player did not mean: the rule for links, and the atomic replacement.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace outside {

// What a file of one kind of save looks like, as the kind's own reader has it (host/save_data.h,
// host/send_settings.h, platform/kept_run_files.h). A link is followed only to a file that
// already is one, so a save never writes over anything else, whoever the player is: to root,
// every file on the system is a regular file of its own.
struct SaveKind {
    const char* noun;   // how a message names a file of the kind: "a save", "a replay"
    uint64_t maxBytes;  // the longest file of the kind
    // Whether the whole file (at most maxBytes) is one of the kind.
    bool (*looksLike)(const std::string& bytes);
};

// The file a save at `path` really writes: `path` itself when it is not a link (or not there
// yet), the link's target when that is a regular file of the player's own that is already a file
// of the kind, so a deliberate link keeps working. A failure saying why for any other link (to
// someone else's file, to a longer file or one of another kind, to a folder or a device, or to
// nothing).
base::Result<std::string> SaveTarget(const std::string& path, const SaveKind& kind);

// Writes the bytes to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so a crash never leaves a short file. The new file takes the permission bits of the
// file it replaces (a new one gets the usual ones). The temporary file is created anew, never
// through a link; a stale one is removed only when it is a plain file of this user. On any
// failure the old file stays.
base::Result<void> ReplaceAtomically(const std::string& path, const void* data, uint64_t size);

}  // namespace outside
