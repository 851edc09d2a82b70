// A private play folder for a bot run: it sees the built game's assets and starts without a save,
// as a fresh install does, so the run is the one a replay of it meets.
#pragma once

#include <string>

// Makes the folder and enters it; an empty string and a message on failure.
std::string EnterPlayFolder(const std::string& gameDir, std::string* error);
void RemovePlayFolder(const std::string& folder);
