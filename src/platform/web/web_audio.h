// Internal to the web back end: sound through the browser's Web Audio.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace plat::detail {

// The page carries each sound compressed, beside the page, under the sound's own path with this
// extension in place of ".wav".
constexpr const char* WebSoundExtension = ".ogg";

// "se_t/main.wav" -> "se_t/main.ogg"; '\' read as '/' as for every asset path.
std::string WebSoundUrl(const char* path);

std::unique_ptr<AudioDevice> OpenWebAudioDevice();

}  // namespace plat::detail
