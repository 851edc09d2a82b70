// Internal to the platform layer: the one place where assets are read by relative path, so the
// image and sound loaders see only bytes and the lookup can grow (archives) without touching them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace plat::detail {

// Reads a whole asset by relative path; a failure when it is missing, unreadable or larger than
// maxBytes (checked before anything is read).
base::Result<std::vector<uint8_t>> ReadAssetBytes(const char* path, int64_t maxBytes);

// A relative asset path under the folder the assets are read from (game_folders.cpp).
std::string AssetUnderRoot(const std::string& relative);

// Closes every open file handle (at EndPlatform).
void CloseAllFiles();

}  // namespace plat::detail
