// Scratch play folders for the programs that play the built game away from its own folder (the
// C++ tests and the bot), so that no save in the build is read or touched; the scripts do the same
// with scripts/game-folder.sh.
#pragma once

#include <string>
#include <vector>

namespace playfolder {

// The game's four asset folders, as a game folder holds them.
const std::vector<std::string>& AssetFolders();

// A new empty folder of the user's own under the system's temporary folder, named
// zq-PURPOSE-XXXXXX; "" when it cannot be made.
std::string MakeScratchFolder(const std::string& purpose);

// Links these entries of gameDir into folder; an entry gameDir lacks is left out. False when a
// link cannot be made.
bool LinkEntries(const std::string& gameDir, const std::string& folder,
                 const std::vector<std::string>& names);
// Links every entry of gameDir (the program and its assets) into folder but the save (data.dat
// and its temporary file), so the game runs there as in its own folder, without a save. False when
// gameDir is not a folder or a link cannot be made.
bool LinkAllButSave(const std::string& gameDir, const std::string& folder);

// Removes the folder and everything in it (links, never what they point at).
void RemoveFolder(const std::string& folder);

}  // namespace playfolder
