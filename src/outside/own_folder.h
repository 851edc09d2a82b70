// The player's own folders: made when missing, private to the player, and usable only when they
// are folders the player can write to.
#pragma once

#include <string>

#include "base/result.h"

namespace outside {

// Makes the folder and any missing parents (new ones readable by the player alone); a failure
// with the reason when it cannot be made or is not a folder the player can write to.
base::Result<void> MakeOwnFolder(const std::string& path);

// True when new files can be made in the folder.
bool FolderWritable(const std::string& path);

}  // namespace outside
