// Where a run finds the game's assets and keeps its data.dat, so the game can be started from any
// folder: a folder named on the command line, the working directory, the program's own folder,
// the installed data folder.
#pragma once

#include <string>
#include <vector>

struct GameFiles {
    bool assetsFound = false;
    std::string assetFolder;          // where the assets are read (when found)
    std::vector<std::string> looked;  // every folder tried, in order
    std::string saveDataFile;         // the data.dat this run reads and writes
};

// The game's asset folders; a folder holding any of them (or its archive) holds the game's data.
const std::vector<std::string>& AssetFolderNames();

// Finds the assets, points the platform at them and chooses data.dat's place: beside the assets
// when that folder is writable and not an installation's, else in the player's own folder.
// Without assets anywhere, the working directory stands in (nothing will draw) and data.dat stays
// there.
GameFiles LocateGameFiles(const std::string& givenFolder);

// "zq: cannot find the game's data (looked in A, B, C)".
std::string MissingAssetsMessage(const GameFiles& files);

// The data.dat in use, as LocateGameFiles chose it (or "data.dat" in the working directory).
const std::string& SaveDataFileInUse();
