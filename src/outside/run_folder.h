// What the folder of kept runs needs from the system: its file names, making it, and removing a
// file.
#pragma once

#include <string>
#include <vector>

namespace outside {

// The names (not paths) in a folder; none when it cannot be read.
std::vector<std::string> FolderEntryNames(const std::string& folder);
// True when the folder exists afterwards.
bool MakeFolder(const std::string& folder);
bool PathExists(const std::string& path);
void RemoveFile(const std::string& path);

}  // namespace outside
