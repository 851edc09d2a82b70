// Opening files on a POSIX system. The open asks not to wait (O_NONBLOCK), so a named pipe with
// no writer or a device that would block returns at once; what is opened must then be a regular
// file, and only then is the flag cleared for plain reads. (Under node, which has no such flag,
// the path is looked at before it is opened: open_guard_wasm.cpp.)
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "outside/open_guard.h"
#include "outside/outside_file.h"

namespace outside {

namespace {

base::Failure CannotRead() {
    return base::Fail(std::string("cannot be read (") + std::strerror(errno) + ")");
}

}  // namespace

base::Result<std::optional<OpenFile>> OpenIfPresent(const std::string& path, uint64_t maxBytes) {
    if (base::Result<void> refused = RefuseBeforeOpen(path); !refused) {
        return refused.failure();
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<OpenFile>();
        return CannotRead();
    }
    OpenFile file(descriptor, 0);
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        return CannotRead();
    }
    if (S_ISDIR(info.st_mode)) return base::Fail("is a folder, not a file");
    if (!S_ISREG(info.st_mode)) return base::Fail("is not a regular file");
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return CannotRead();
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes) return base::Fail(TooLarge(maxBytes));
    return std::optional<OpenFile>(OpenFile(file.Release(), size));
}

}  // namespace outside
