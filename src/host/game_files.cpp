#include "host/game_files.h"

#include <cstdio>

#include "host/save_data.h"
#include "platform/platform.h"

namespace {

std::string saveDataFile = SaveDataPath;
std::string dataFolder;

void UseSaveDataFile(const std::string& path) {
    saveDataFile = path;
    SaveDataPath = saveDataFile.c_str();
}

}  // namespace

const std::vector<std::string>& AssetFolderNames() {
    static const std::vector<std::string> names = {"grp_t", "se_t", "map_t", "adt_t"};
    return names;
}

namespace {

// The working folder as it was delivered: the data is there and usable, or there is no game. The
// sounds are not waited for (the page fetches each one as the game loads it, so se_t is never in
// its folder); a sound that does not come is a silent one, as on the desktop.
GameFiles TakeDeliveredData() {
    GameFiles files;
    files.assetFolder = plat::AssetFolderCandidates("").front();
    files.looked = {files.assetFolder};
    std::vector<std::string> delivered;
    for (const std::string& name : AssetFolderNames()) {
        if (name != "se_t") delivered.push_back(name);
    }
    const base::Result<void> usable =
        plat::AssetFolderUsable(files.assetFolder, delivered, ArchiveKeyString);
    files.assetsFound = usable.ok();
    if (!usable) files.passedOver.push_back(usable.error());
    dataFolder = files.assetFolder;
    plat::SetAssetRoot(files.assetFolder);
    files.saveDataFile = files.assetFolder + "/data.dat";
    UseSaveDataFile(files.saveDataFile);
    return files;
}

}  // namespace

GameFiles FindGameAssets(const std::string& givenFolder) {
    GameFiles files;
    files.folderGiven = !givenFolder.empty();
    files.looked = plat::AssetFolderCandidates(givenFolder);
    for (const std::string& folder : files.looked) {
        const base::Result<void> usable =
            plat::AssetFolderUsable(folder, AssetFolderNames(), ArchiveKeyString);
        if (usable) {
            files.assetsFound = true;
            files.assetFolder = folder;
            break;
        }
        files.passedOver.push_back(usable.error());
    }
    return files;
}

GameFiles LocateGameFiles(const std::string& givenFolder) {
    if (plat::DataIsDeliveredToWorkingFolder()) return TakeDeliveredData();
    GameFiles files = FindGameAssets(givenFolder);
    dataFolder = files.assetFolder;
    // Without data the working directory stands in for reading, as it did before the search
    // existed (the first candidate when no folder is given).
    plat::SetAssetRoot(files.assetsFound ? files.assetFolder
                                         : plat::AssetFolderCandidates("").front());

    // Beside the data when it may be written there; an installed game's data folder belongs to
    // the system, even to a player who may write to it (root), and the player's progress is
    // theirs. Nowhere else: not the working directory, not the installation.
    std::string saveFolder;
    if (files.assetsFound && plat::FolderWritable(files.assetFolder) &&
        !plat::IsInstalledDataFolder(files.assetFolder)) {
        saveFolder = files.assetFolder;
    } else {
        saveFolder = plat::UserFolder();
    }
    if (saveFolder.empty()) {
        std::fprintf(stderr,
                     "zq: no folder of your own to keep data.dat in (HOME or "
                     "XDG_DATA_HOME); playing without saving\n");
        SaveDataPlayWithoutSaving();
        files.saveDataFile.clear();
    } else {
        if (saveFolder.back() != '/') saveFolder += '/';
        files.saveDataFile = saveFolder + "data.dat";
    }
    UseSaveDataFile(files.saveDataFile);
    return files;
}

std::string MissingAssetsMessage(const GameFiles& files) {
    if (files.folderGiven && !files.looked.empty()) {
        return "zq: the data folder " + files.looked.front() +
               " given with --data cannot be used: " +
               (files.passedOver.empty() ? std::string("not usable") : files.passedOver.front());
    }
    std::string message = "zq: cannot find the game's data (looked in ";
    for (size_t i = 0; i < files.looked.size(); ++i) {
        if (i > 0) message += ", ";
        message += files.looked[i];
        if (i < files.passedOver.size()) message += " (" + files.passedOver[i] + ")";
    }
    return message + ")";
}

const std::string& DataFolderInUse() {
    return dataFolder;
}

const std::string& SaveDataFileInUse() {
    return saveDataFile;
}
