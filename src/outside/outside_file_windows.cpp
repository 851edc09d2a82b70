// Opening files on Windows. A path there may name a folder, a device ("CON", "NUL") or a pipe as
// well as a file: what is asked for is looked at first and opened only when it is a regular file,
// and what was opened is looked at again, so nothing but a regular file is ever read.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "outside/outside_file.h"

namespace outside {

namespace {

base::Failure CannotRead() {
    return base::Fail(std::string("cannot be read (") + std::strerror(errno) + ")");
}

bool IsFolder(const struct _stat64& info) {
    return (info.st_mode & _S_IFMT) == _S_IFDIR;
}
bool IsRegular(const struct _stat64& info) {
    return (info.st_mode & _S_IFMT) == _S_IFREG;
}

}  // namespace

base::Result<std::optional<OpenFile>> OpenIfPresent(const std::string& path, uint64_t maxBytes) {
    struct _stat64 info;
    if (_stat64(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<OpenFile>();
        return CannotRead();
    }
    if (IsFolder(info)) return base::Fail("is a folder, not a file");
    if (!IsRegular(info)) return base::Fail("is not a regular file");
    const int descriptor = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        if (errno == ENOENT) return std::optional<OpenFile>();
        return CannotRead();
    }
    OpenFile file(descriptor, 0);
    if (_fstat64(descriptor, &info) != 0) return CannotRead();
    if (!IsRegular(info)) return base::Fail("is not a regular file");
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes) return base::Fail(TooLarge(maxBytes));
    return std::optional<OpenFile>(OpenFile(file.Release(), size));
}

}  // namespace outside
