// Internal to the platform layer: the one place where assets are read by relative path, so the
// image and sound loaders see only bytes and the lookup can grow (archives) without touching them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace plat::detail {

// Whether an asset's bytes go through the process's store (asset_cache.h): every asset the rules
// need does; sounds, large and read once by a player's game, do not.
enum class KeepBytes { Yes, No };

// Reads a whole asset by relative path; a failure when it is missing, unreadable or larger than
// maxBytes (checked before anything is read). `location`, when given, receives the asset's key in
// the store ("" when it has none), which names its bytes for as long as the process runs.
base::Result<std::vector<uint8_t>> ReadAssetBytes(const char* path, int64_t maxBytes,
                                                  KeepBytes keep = KeepBytes::Yes,
                                                  std::string* location = nullptr);
// The key an asset's bytes have in the store (ReadAssetBytes' location), found without reading
// them; "" for a path outside the data folder or a file that is not there. Kept knowledge of an
// asset (what a picture decodes to, whether a file is a sound) is looked up under it.
std::string AssetLocation(const char* path);
// OpenFile for an asset that does not go through the store.
int OpenFileUnkept(const char* path);

// A relative asset path under the folder the current context reads its assets from.
std::string AssetUnderRoot(const std::string& relative);
// The current context's data folder, with a trailing '/' ("" for the working directory).
void SetAssetRootOfContext(const std::string& root);

// Closes every open file handle (at EndPlatform).
void CloseAllFiles();

}  // namespace plat::detail
