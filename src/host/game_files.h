// Where a run finds the game's assets and keeps its data.dat, so the game can be started from any
// folder: a folder named on the command line, the working directory, the program's own folder,
// the installed data folder.
#pragma once

#include <string>
#include <vector>

// The key the game's archives are scrambled with (set once, for the asset build and the game).
constexpr const char* ArchiveKeyString = ZQ_ARCHIVE_KEY;

struct GameFiles {
    bool assetsFound = false;
    bool folderGiven = false;             // the player named the only folder to use (--data)
    std::string assetFolder;              // where the assets are read (when found)
    std::vector<std::string> looked;      // every folder tried, in order
    std::vector<std::string> passedOver;  // why each folder before the chosen one was not used
    std::string saveDataFile;  // the data.dat this run reads and writes; "" when it saves nothing
};

// The game's asset folders; a folder holding all of them (each as a folder or its archive), each
// usable, holds the game's data.
const std::vector<std::string>& AssetFolderNames();

// Finds the assets, points the platform at them and chooses data.dat's place: beside the assets
// when that folder is writable and not an installation's, else in the player's own folder. With
// no such folder the game plays without saving and says so in one line: it never writes into an
// installation, nor into the working directory. A folder given (--data) is the only one tried.
// Without usable assets (assetsFound false) there is no game: the caller says
// MissingAssetsMessage and stops; the working directory stands in for reading meanwhile.
GameFiles LocateGameFiles(const std::string& givenFolder);

// Only the search of LocateGameFiles: where the assets are (no save is chosen, nothing of the
// process or the platform is changed), so that any thread may ask (a verifier's worker).
GameFiles FindGameAssets(const std::string& givenFolder);

// "zq: cannot find the game's data (looked in A (se_t is an empty folder), B (no grp_t), C)"; for
// a folder given with --data, "zq: the data folder A given with --data cannot be used: REASON".
std::string MissingAssetsMessage(const GameFiles& files);

// The data.dat in use, as LocateGameFiles chose it (or "data.dat" in the working directory).
const std::string& SaveDataFileInUse();
// The folder the assets are read from, as LocateGameFiles chose it; "" when none was found.
const std::string& DataFolderInUse();
