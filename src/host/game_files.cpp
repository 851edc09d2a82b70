#include "host/game_files.h"

#include "host/save_data.h"
#include "platform/platform.h"

namespace {

std::string saveDataFile = SaveDataPath;

void UseSaveDataFile(const std::string& path) {
    saveDataFile = path;
    SaveDataPath = saveDataFile.c_str();
}

}  // namespace

const std::vector<std::string>& AssetFolderNames() {
    static const std::vector<std::string> names = {"grp_t", "se_t", "map_t", "adt_t"};
    return names;
}

GameFiles LocateGameFiles(const std::string& givenFolder) {
    GameFiles files;
    files.looked = plat::AssetFolderCandidates(givenFolder);
    for (const std::string& folder : files.looked) {
        if (plat::FolderHoldsAssets(folder, AssetFolderNames())) {
            files.assetsFound = true;
            files.assetFolder = folder;
            break;
        }
    }
    // Without data the working directory stands in, as it did before the search existed (the
    // first candidate when no folder is given).
    const std::string dataFolder =
        files.assetsFound ? files.assetFolder : plat::AssetFolderCandidates("").front();
    plat::SetAssetRoot(dataFolder);

    std::string saveFolder = dataFolder;
    if (!plat::FolderWritable(dataFolder) || plat::IsInstalledDataFolder(dataFolder)) {
        // An installed game's data folder belongs to the system, even to a player who may write
        // to it (root); the player's progress is theirs.
        const std::string user = plat::UserFolder();
        if (!user.empty()) saveFolder = user;
    }
    if (saveFolder.back() != '/') saveFolder += '/';
    files.saveDataFile = saveFolder + "data.dat";
    UseSaveDataFile(files.saveDataFile);
    return files;
}

std::string MissingAssetsMessage(const GameFiles& files) {
    std::string message = "zq: cannot find the game's data (looked in ";
    for (size_t i = 0; i < files.looked.size(); ++i) {
        if (i > 0) message += ", ";
        message += files.looked[i];
    }
    return message + ")";
}

const std::string& SaveDataFileInUse() {
    return saveDataFile;
}
