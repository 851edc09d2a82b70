/*
 * Reads local time through localtime_r, which fills the caller's tm.
 */
#include "outside/local_time.h"

namespace outside {

bool LocalTime(std::time_t when, std::tm* out) {
    return localtime_r(&when, out) != nullptr;
}

}  // namespace outside
