// Outputs on a POSIX system: what stands at the name is looked at without following a link, a
// new file is made with O_EXCL | O_NOFOLLOW, and only a file this program made is ever removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outside/file_replace.h"
#include "outside/output_file.h"

namespace outside {

namespace {

base::Failure CannotWrite() {
    return base::Fail(std::string("cannot be written (") + std::strerror(errno) + ")");
}

// What stands at the output's name: nothing (false), a regular file of the player's own (true),
// or the reason it is left alone.
base::Result<bool> OutputPlace(const std::string& path, struct stat* info) {
    if (lstat(path.c_str(), info) != 0) {
        if (errno == ENOENT) return false;
        return CannotWrite();
    }
    if (S_ISLNK(info->st_mode))
        return base::Fail("is a link; an output is not written through one");
    if (!S_ISREG(info->st_mode)) {
        return base::Fail("is not a regular file (a device, a pipe or a folder); left as it is");
    }
    if (info->st_uid != geteuid()) return base::Fail("is someone else's file; left as it is");
    return true;
}

bool WriteAll(int fd, const void* data, uint64_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, bytes + done, static_cast<size_t>(size - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<uint64_t>(wrote);
    }
    return true;
}

// A temporary name beside the output, in its folder so the rename is one step.
std::string TemporaryBeside(const std::string& path, int attempt) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".zq-" + std::to_string(getpid()) + "-" + std::to_string(attempt) +
           ".tmp";
}

}  // namespace

base::Result<void> WriteOutputFile(const std::string& path, const void* data, uint64_t size) {
    struct stat info;
    const base::Result<bool> place = OutputPlace(path, &info);
    if (!place) return place.failure();
    std::string temporary;
    int fd = -1;
    // A name someone else holds is passed over, never opened.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryBeside(path, attempt);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return CannotWrite();
    }
    if (fd < 0) return base::Fail("cannot be written (no free temporary name beside it)");
    // The first thing that went wrong is the reason given.
    std::string failure;
    if (!WriteAll(fd, data, size)) failure = CannotWrite().message;
    if (close(fd) != 0 && failure.empty()) failure = CannotWrite().message;
    if (failure.empty()) {
        // Looked at again just before the rename: what came to stand there meanwhile is not ours.
        struct stat now;
        const base::Result<bool> still = OutputPlace(path, &now);
        if (!still)
            failure = still.error();
        else if (ReplaceFileWith(temporary, path))
            return base::Ok();
        else
            failure = CannotWrite().message;
    }
    unlink(temporary.c_str());
    return base::Fail(failure);
}

base::Result<int> OpenOutputStream(const std::string& path) {
    struct stat info;
    const base::Result<bool> place = OutputPlace(path, &info);
    if (!place) return place.failure();
    if (!*place) {
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return CannotWrite();
        return fd;
    }
    // Opened without emptying it, and emptied only once it is known to be the same regular file
    // that was looked at: a device or pipe put there meanwhile is never written or waited on.
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return CannotWrite();
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino ||
        opened.st_dev != info.st_dev) {
        close(fd);
        return base::Fail("changed while it was opened; left as it is");
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
        const base::Failure failure = CannotWrite();
        close(fd);
        return failure;
    }
    return fd;
}

}  // namespace outside
