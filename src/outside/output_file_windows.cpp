// Outputs on Windows. Its C runtime follows no links, so what stands at the name is a file, a
// folder or a device; only a regular file is written over, and only our own temporary file is
// ever removed.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "outside/file_replace.h"
#include "outside/output_file.h"

namespace outside {

namespace {

base::Failure CannotWrite() {
    return base::Fail(std::string("cannot be written (") + std::strerror(errno) + ")");
}

// Nothing there (false), a regular file (true), or the reason it is left alone.
base::Result<bool> OutputPlace(const std::string& path) {
    struct _stat64 info;
    if (_stat64(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return false;
        return CannotWrite();
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        return base::Fail("is not a regular file (a device, a pipe or a folder); left as it is");
    }
    return true;
}

bool WriteAll(int fd, const void* data, uint64_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t done = 0; done < size;) {
        const int wrote = _write(fd, bytes + done, static_cast<unsigned>(size - done));
        if (wrote <= 0) return false;
        done += static_cast<uint64_t>(wrote);
    }
    return true;
}

}  // namespace

base::Result<void> WriteOutputFile(const std::string& path, const void* data, uint64_t size) {
    const base::Result<bool> place = OutputPlace(path);
    if (!place) return place.failure();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary =
            path + ".zq-" + std::to_string(_getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) return CannotWrite();
    }
    if (fd < 0) return base::Fail("cannot be written (no free temporary name beside it)");
    std::string failure;
    if (!WriteAll(fd, data, size)) failure = CannotWrite().message;
    if (_close(fd) != 0 && failure.empty()) failure = CannotWrite().message;
    if (failure.empty()) {
        const base::Result<bool> still = OutputPlace(path);
        if (!still)
            failure = still.error();
        else if (ReplaceFileWith(temporary, path))
            return base::Ok();
        else
            failure = "cannot be written";
    }
    _unlink(temporary.c_str());
    return base::Fail(failure);
}

base::Result<int> OpenOutputStream(const std::string& path) {
    const base::Result<bool> place = OutputPlace(path);
    if (!place) return place.failure();
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) return CannotWrite();
    return fd;
}

}  // namespace outside
