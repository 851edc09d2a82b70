// Folders on a POSIX system.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "outside/own_folder.h"

namespace outside {

base::Result<void> MakeOwnFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return base::Fail("is not an absolute path");
    if (path.size() >= PATH_MAX) return base::Fail("is longer than a path may be");
    // Makes each prefix that ends before a slash, then the whole path once find gives npos:
    // "/a/b/c" makes "/a", "/a/b", then "/a/b/c". A part that is already there (EEXIST) is passed
    // over, even when it is not a folder.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return base::Fail(std::string("cannot be made (") + std::strerror(errno) + ")");
        }
        if (slash == std::string::npos) break;
    }
    struct stat info;
    // stat follows links, so a link to a folder passes as that folder; a file left at the last
    // name fails here.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return base::Fail("is not a folder");
    }
    if (!FolderWritable(path)) return base::Fail("cannot be written to");
    return base::Ok();
}

bool FolderWritable(const std::string& path) {
    // Making a file in a folder needs both write and search (execute) permission on it.
    return access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace outside
