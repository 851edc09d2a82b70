// Folders on Windows, where an absolute path starts with a drive ("C:\") or a share ("\\host\").
#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "outside/own_folder.h"

namespace outside {

namespace {

// Windows' MAX_PATH, which counts the terminating null, so the path itself must be shorter.
constexpr size_t MaxPathLength = 260;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Where the parts that may need making begin: after "C:\" or after "\\host\share\".
size_t FirstPartToMake(const std::string& path) {
    // "C:\Games\x" gives 3. "\\host\share\x" gives 13, just past the second separator after the
    // leading pair. "\\host\share" with no separator after the share, "C:x" and a relative path
    // give npos.
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t seen = 0;
        for (size_t i = 2; i < path.size(); ++i) {
            if (IsSeparator(path[i]) && ++seen == 2) return i + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

base::Result<void> MakeOwnFolder(const std::string& path) {
    const size_t first = FirstPartToMake(path);
    if (first == std::string::npos) return base::Fail("is not an absolute path");
    if (path.size() >= MaxPathLength) return base::Fail("is longer than a path may be");
    // Each separator, and the end of the path, closes a part to make: "C:\a\b" makes "C:\a", then
    // "C:\a\b". The size check skips the drive's root and the share itself, which cannot be made.
    // A part that is already there (EEXIST) is passed over.
    for (size_t i = first; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) continue;
        const std::string part = path.substr(0, i);
        if (part.size() > first && _mkdir(part.c_str()) != 0 && errno != EEXIST) {
            return base::Fail(std::string("cannot be made (") + std::strerror(errno) + ")");
        }
    }
    struct _stat64 info;
    // A link to a folder passes here as that folder, and a file at the last name fails.
    if (_stat64(path.c_str(), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFDIR) {
        return base::Fail("is not a folder");
    }
    if (!FolderWritable(path)) return base::Fail("cannot be written to");
    return base::Ok();
}

bool FolderWritable(const std::string& path) {
    // Mode 2 asks the C runtime for write permission only.
    return _access(path.c_str(), 2) == 0;
}

}  // namespace outside
