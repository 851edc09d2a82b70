// The one way the game opens a file that comes from outside the program: data.dat, the archives,
// plain asset files, the controller mappings and replays. Whatever the path names, the open never
// waits (a named pipe or a device is refused before anything blocks on it), only a regular file
// is read, and a file over the ceiling of its kind is refused before any of it is read. A failure
// carries the reason, in words a message can show after the file's name.
//
// The open itself is the system's (outside_file_posix.cpp, outside_file_windows.cpp); the record,
// reads at an offset and the close are shared (open_file.cpp), as the whole-file reads built on
// the open are (outside_file.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace outside {

// A regular file open for reading; closed when the record goes.
class OpenFile {
   public:
    OpenFile() = default;
    OpenFile(int descriptor, uint64_t size) : descriptor_(descriptor), size_(size) {}
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    bool IsOpen() const { return descriptor_ >= 0; }
    uint64_t size() const { return size_; }
    // Hands the descriptor over to the caller, who closes it from then on.
    int Release();
    // Bytes read at `offset`; fewer only at the end of the file or on an error.
    uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) const;

   private:
    int descriptor_ = -1;
    uint64_t size_ = 0;
};

// The file, or nothing when there is no file of that name; a failure when something is there but
// cannot be read as a file of at most maxBytes ("is a folder, not a file", "cannot be read:
// Permission denied", "is larger than the 16 MiB allowed").
base::Result<std::optional<OpenFile>> OpenIfPresent(const std::string& path, uint64_t maxBytes);
// The same, with a missing file a failure too ("does not exist").
base::Result<OpenFile> Open(const std::string& path, uint64_t maxBytes);
// The whole file as bytes, read through Open.
base::Result<std::string> ReadWhole(const std::string& path, uint64_t maxBytes);

// What a message says of a file over its ceiling: "is larger than the 64 MiB allowed".
std::string TooLarge(uint64_t maxBytes);

// Reads into `buffer` at `offset` from a descriptor handed over by Release.
uint64_t ReadAtDescriptor(int descriptor, void* buffer, uint64_t count, uint64_t offset);
// Closes a descriptor handed over by Release.
void CloseDescriptor(int descriptor);

}  // namespace outside
