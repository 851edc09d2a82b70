// What the folder of kept runs needs from the system: its file names, making it, removing a file,
// and doing a piece of work in a child process (the game's state is global, so each kept run is
// judged in a process of its own).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace outside {

// The names (not paths) in a folder; none when it cannot be read.
std::vector<std::string> FolderEntryNames(const std::string& folder);
// True when the folder exists afterwards.
bool MakeFolder(const std::string& folder);
bool PathExists(const std::string& path);
void RemoveFile(const std::string& path);

// Runs work() in a child process and hands back the text it returned. False when no child could
// be made or it did not finish.
bool RunInChildProcess(const std::function<std::string()>& work, std::string* result);

}  // namespace outside
