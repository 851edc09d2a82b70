// Internal to the platform layer: the process's read-only store of assets' bytes, so that a
// process playing many games (the score server's workers, a verification of many runs) reads and
// decompresses each asset once, not once a game.
//
// An asset is kept under a key that names where its bytes come from in full: the absolute path of
// the file (or of the archive and the member inside it, with the archive's key) and the file's
// size and modification time. A change of data folder is a change of every key, and a file
// replaced on disk is read anew, unless it keeps both its size and its modification time to the
// file system's resolution. Used only when an asset is opened, never in a pass of play, so the
// lock costs nothing a pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::detail {

using KeptBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The bytes kept under the key; nullptr when none are.
KeptBytes FindKeptAsset(const std::string& key);
// Keeps a copy of the bytes unless the key is kept already or the store would then hold more than
// MaxKeptAssetBytes (base/size_limits.h): past that, assets are read as before.
void KeepAsset(const std::string& key, const std::vector<uint8_t>& bytes);
// The bytes the store holds now.
int64_t KeptAssetBytes();

}  // namespace plat::detail
