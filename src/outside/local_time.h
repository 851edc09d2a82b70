// The wall clock read as the player's local time, through the system's thread-safe call.
#pragma once

#include <ctime>

namespace outside {

// False when the time cannot be expressed in local time.
bool LocalTime(std::time_t when, std::tm* out);

}  // namespace outside
