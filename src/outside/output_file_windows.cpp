// Outputs on Windows, as on POSIX: what stands at the name is looked at without following a link
// (a symbolic link or a junction) and without opening a device for writing; only a regular file
// is written over, and only our own temporary file is ever removed. Windows' C runtime reports no
// owner, so "someone else's file" is left to the system's own permissions.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "outside/file_place_windows.h"
#include "outside/file_replace.h"
#include "outside/output_file.h"

namespace outside {

namespace {

base::Failure CannotWrite() {
    return base::Fail(std::string("cannot be written (") + std::strerror(errno) + ")");
}

base::Failure RefusedFor(FilePlace place) {
    if (place == FilePlace::Link) {
        return base::Fail("is a link; an output is not written through one");
    }
    return base::Fail("is not a regular file (a device, a pipe or a folder); left as it is");
}

// Nothing there (false), a regular file (true), or the reason it is left alone.
base::Result<bool> OutputPlace(const std::string& path) {
    const FilePlace place = PlaceOf(path);
    if (place == FilePlace::Nothing) return false;
    if (place == FilePlace::RegularFile) return true;
    if (place == FilePlace::Unknown) return CannotWrite();
    return RefusedFor(place);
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
    // Made anew (_O_EXCL fails on anything already there, a link included): a name someone else
    // holds is passed over, never opened.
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
        // Looked at again just before the rename: what came to stand there meanwhile is not ours.
        // The rename itself replaces a name, never writes through a link.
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
    if (!*place) {
        const int fd =
            _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
        if (fd < 0) return CannotWrite();
        return fd;
    }
    // Opened without emptying it and without following a link, and emptied only once what was
    // opened is known to be a regular file: a link or a device put there meanwhile is left alone.
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ErrnoFromLastError();
        return CannotWrite();
    }
    if (PlaceOfOpened(handle) != FilePlace::RegularFile) {
        CloseHandle(handle);
        return base::Fail("changed while it was opened; left as it is");
    }
    if (!SetEndOfFile(handle)) {
        ErrnoFromLastError();
        const base::Failure failure = CannotWrite();
        CloseHandle(handle);
        return failure;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        const base::Failure failure = CannotWrite();
        CloseHandle(handle);
        return failure;
    }
    return fd;
}

}  // namespace outside
