// Links, owners, permission bits and the atomic rename, on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "outside/file_replace.h"
#include "outside/outside_file.h"
#include "outside/save_file.h"

namespace outside {

namespace {

// Clears the way for a new temporary file. A stale one left by an interrupted save is removed only
// when it is a plain file of this user: anything else at that name (a link to another file above
// all) is not ours to remove, and the save then fails.
bool ClearStaleTemporary(const std::string& temporary) {
    struct stat info;
    if (lstat(temporary.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) return false;
    return unlink(temporary.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

base::Result<std::string> SaveTarget(const std::string& path, const SaveKind& kind) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), std::free);
    if (!real) return base::Fail("is a link to nothing");
    // Opened the one way every outside file is: a folder, a device, a pipe or a file longer than
    // the kind's longest is refused before anything is read from it.
    base::Result<std::string> bytes = ReadWhole(real.get(), kind.maxBytes);
    if (!bytes) return base::Fail("is a link to something that " + bytes.error());
    struct stat target;
    if (stat(real.get(), &target) != 0 || target.st_uid != geteuid()) {
        return base::Fail("is a link to a file that is not your own");
    }
    if (!kind.looksLike(*bytes)) {
        return base::Fail(std::string("is a link to a file that is not ") + kind.noun);
    }
    return std::string(real.get());
}

base::Result<void> ReplaceAtomically(const std::string& path, const void* data, uint64_t size) {
    const std::string temporary = path + ".tmp";
    if (!ClearStaleTemporary(temporary)) return base::Fail("its temporary file is in the way");
    // A file that is replaced passes on its permission bits, so a private file stays private.
    struct stat old;
    const bool replacing = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Made here and now or not at all: never through a link, never into a file someone else made
    // at that name meanwhile. Private until its bits are set.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        replacing ? 0600 : 0666);
    if (fd < 0) return base::Fail("cannot be written");
    bool ok = !replacing || fchmod(fd, old.st_mode & 07777) == 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t done = 0; ok && done < size;) {
        const ssize_t wrote = write(fd, bytes + done, static_cast<size_t>(size - done));
        if (wrote < 0 && errno == EINTR) continue;
        ok = wrote > 0;
        if (ok) done += static_cast<uint64_t>(wrote);
    }
    // The data must be on disk before the rename makes it the file.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && ReplaceFileWith(temporary, path)) return base::Ok();
    unlink(temporary.c_str());
    return base::Fail("cannot be written");
}

}  // namespace outside
