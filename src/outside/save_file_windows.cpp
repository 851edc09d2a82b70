// The save's atomic replacement on Windows. Windows' C runtime reports no owners and follows no
// links, so a save writes the path it is given, and its permission bits are the ones every new
// file of the player gets.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "outside/file_replace.h"
#include "outside/save_file.h"

namespace outside {

namespace {

// A stale temporary file left by an interrupted save is removed only when it is a plain file.
bool ClearStaleTemporary(const std::string& temporary) {
    struct _stat64 info;
    if (_stat64(temporary.c_str(), &info) != 0) return errno == ENOENT;
    if ((info.st_mode & _S_IFMT) != _S_IFREG) return false;
    return _unlink(temporary.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

base::Result<std::string> SaveTarget(const std::string& path, const SaveKind&) {
    return path;
}

base::Result<void> ReplaceAtomically(const std::string& path, const void* data, uint64_t size) {
    const std::string temporary = path + ".tmp";
    if (!ClearStaleTemporary(temporary)) return base::Fail("its temporary file is in the way");
    const int fd =
        _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _S_IREAD | _S_IWRITE);
    if (fd < 0) return base::Fail("cannot be written");
    bool ok = true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t done = 0; ok && done < size;) {
        const int wrote = _write(fd, bytes + done, static_cast<unsigned>(size - done));
        ok = wrote > 0;
        if (ok) done += static_cast<uint64_t>(wrote);
    }
    // The data must be on disk before the rename makes it the file.
    ok = _commit(fd) == 0 && ok;
    ok = _close(fd) == 0 && ok;
    if (ok && ReplaceFileWith(temporary, path)) return base::Ok();
    _unlink(temporary.c_str());
    return base::Fail("cannot be written");
}

}  // namespace outside
