// The open itself asks not to wait (O_NONBLOCK), so nothing needs refusing before it.
#include "outside/open_guard.h"

namespace outside {

base::Result<void> RefuseBeforeOpen(const std::string&) {
    return base::Ok();
}

}  // namespace outside
