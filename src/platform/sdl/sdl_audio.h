// Internal: the sound device of the SDL back end, through the mixer.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace plat::detail {

// nullptr when the machine has no usable sound device.
std::unique_ptr<AudioDevice> OpenMixerDevice();

}  // namespace plat::detail
