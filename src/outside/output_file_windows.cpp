// Outputs on Windows, as on POSIX: what stands at the name is looked at without following a link
// (a symbolic link or a junction) and without opening a device for writing; only a regular file
// is replaced, by a file of our own renamed over it, and only that file is ever removed. Windows' C
// runtime reports no owner, so "someone else's file" is left to the system's own permissions.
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

// A file made anew beside the output, open for writing, that may be renamed while it is open;
// `temporary` gets its name. A name someone else holds (anything already there, a link included)
// is passed over, never opened.
base::Result<int> NewFileBeside(const std::string& path, std::string* temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary =
            path + ".zq-" + std::to_string(_getpid()) + "-" + std::to_string(attempt) + ".tmp";
        const HANDLE handle =
            CreateFileA(temporary->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            ErrnoFromLastError();
            return CannotWrite();
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd >= 0) return fd;
        const base::Failure failure = CannotWrite();
        CloseHandle(handle);
        _unlink(temporary->c_str());
        return failure;
    }
    return base::Fail("cannot be written (no free temporary name beside it)");
}

// Puts the finished or open file `temporary` at `path`, looking again just before: what came to
// stand there meanwhile is not ours. The rename replaces a name; it never writes through a link.
base::Result<void> PutInPlace(const std::string& temporary, const std::string& path) {
    const base::Result<bool> still = OutputPlace(path);
    if (!still) return still.failure();
    if (!ReplaceFileWith(temporary, path)) return base::Fail("cannot be written");
    return base::Ok();
}

}  // namespace

base::Result<void> WriteOutputFile(const std::string& path, const void* data, uint64_t size) {
    const base::Result<bool> place = OutputPlace(path);
    if (!place) return place.failure();
    std::string temporary;
    const base::Result<int> fd = NewFileBeside(path, &temporary);
    if (!fd) return fd.failure();
    // The first thing that went wrong is the reason given.
    std::string failure;
    if (!WriteAll(*fd, data, size)) failure = CannotWrite().message;
    if (_close(*fd) != 0 && failure.empty()) failure = CannotWrite().message;
    if (failure.empty()) {
        const base::Result<void> put = PutInPlace(temporary, path);
        if (put) return base::Ok();
        failure = put.error();
    }
    _unlink(temporary.c_str());
    return base::Fail(failure);
}

base::Result<int> OpenOutputStream(const std::string& path) {
    const base::Result<bool> place = OutputPlace(path);
    if (!place) return place.failure();
    // Never opened in place: a new file is put at the name at once and written there as the
    // program runs. (Wine shows a link to a file as the file itself; opening it would follow it.)
    std::string temporary;
    const base::Result<int> fd = NewFileBeside(path, &temporary);
    if (!fd) return fd.failure();
    const base::Result<void> put = PutInPlace(temporary, path);
    if (put) return *fd;
    _close(*fd);
    _unlink(temporary.c_str());
    return put.failure();
}

}  // namespace outside
