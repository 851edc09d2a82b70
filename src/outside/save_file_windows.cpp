// Save links and the save's atomic replacement on Windows. A link (a symbolic link or a junction)
// is followed only to a file that already is one of the kind, as on POSIX; Windows' C runtime
// reports no owners, so whose file it is stays with the system's permissions, and a save's
// permission bits are the ones every new file of the player gets.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "outside/file_place_windows.h"
#include "outside/file_replace.h"
#include "outside/outside_file.h"
#include "outside/save_file.h"

namespace outside {

namespace {

// A stale temporary file left by an interrupted save is removed only when it is a plain file: a
// link or anything else at that name is not ours to remove.
bool ClearStaleTemporary(const std::string& temporary) {
    const FilePlace place = PlaceOf(temporary);
    if (place == FilePlace::Nothing) return true;
    if (place != FilePlace::RegularFile) return false;
    return _unlink(temporary.c_str()) == 0 || errno == ENOENT;
}

// The file a link leads to, by the name the system gives it ("\\?\C:\..." shown as "C:\...").
base::Result<std::string> LinkTarget(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return base::Fail("is a link to nothing");
    char name[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleA(handle, name, sizeof name, FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    if (length == 0 || length >= sizeof name) return base::Fail("is a link to nothing");
    std::string target(name, length);
    const std::string local = "\\\\?\\";
    if (target.compare(0, local.size(), local) == 0 && target.size() > local.size() + 1 &&
        target[local.size() + 1] == ':') {
        target.erase(0, local.size());
    }
    return target;
}

}  // namespace

base::Result<std::string> SaveTarget(const std::string& path, const SaveKind& kind) {
    if (PlaceOf(path) != FilePlace::Link) return path;
    const base::Result<std::string> real = LinkTarget(path);
    if (!real) return real.failure();
    // Opened the one way every outside file is: a folder, a device, a pipe or a file longer than
    // the kind's longest is refused before anything is read from it.
    base::Result<std::string> bytes = ReadWhole(*real, kind.maxBytes);
    if (!bytes) return base::Fail("is a link to something that " + bytes.error());
    if (!kind.looksLike(*bytes)) {
        return base::Fail(std::string("is a link to a file that is not ") + kind.noun);
    }
    return *real;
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
