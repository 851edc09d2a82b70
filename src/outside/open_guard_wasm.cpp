// Under node the open goes through node's own file calls, which take no O_NONBLOCK: a named pipe
// with no writer would hold the open for ever. Only here is the path looked at first.
#include <sys/stat.h>

#include "outside/open_guard.h"

namespace outside {

base::Result<void> RefuseBeforeOpen(const std::string& path) {
    struct stat before;
    if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
        return base::Fail("is not a regular file");
    }
    return base::Ok();
}

}  // namespace outside
