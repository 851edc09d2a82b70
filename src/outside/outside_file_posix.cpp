// Opening files on a POSIX system. The open asks not to wait (O_NONBLOCK), so a named pipe with
// no writer or a device that would block returns at once; what is opened must then be a regular
// file, and only then is the flag cleared for plain reads. (Under node, which has no such flag,
// the path is looked at before it is opened.)
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "outside/outside_file.h"

namespace outside {

namespace {

base::Failure CannotRead() {
    return base::Fail(std::string("cannot be read (") + std::strerror(errno) + ")");
}

}  // namespace

base::Result<std::optional<OpenFile>> OpenIfPresent(const std::string& path, uint64_t maxBytes) {
#ifdef __EMSCRIPTEN__
    // Under node the open goes through node's own file calls, which take no O_NONBLOCK: a named
    // pipe with no writer would hold the open for ever. Only there is the path looked at first
    // (what is opened is still checked below, should it change in between).
    struct stat before;
    if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
        return base::Fail("is not a regular file");
    }
#endif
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
