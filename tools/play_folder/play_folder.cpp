/*
 * Sets up throwaway play folders. A unique directory is made under the system temporary folder and
 * filled with symbolic links to a game folder's entries, then deleted with its links. Filesystem
 * errors go through std::error_code rather than exceptions and come back as "" or false.
 */
#include "play_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace playfolder {

const std::vector<std::string>& AssetFolders() {
    static const std::vector<std::string> folders = {"grp_t", "se_t", "map_t", "adt_t"};
    return folders;
}

std::string MakeScratchFolder(const std::string& purpose) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / ("zq-" + purpose + "-XXXXXX")).string();
    // mkdtemp fills in the trailing XXXXXX inside pattern's own buffer, so on success pattern
    // already holds the created path.
    if (ec || mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool LinkEntries(const std::string& gameDir, const std::string& folder,
                 const std::vector<std::string>& names) {
    std::error_code ec;
    for (const std::string& name : names) {
        // Absolute targets keep each link valid, because a relative target would be resolved
        // against the scratch folder.
        const fs::path source = fs::absolute(fs::path(gameDir) / name, ec);
        if (ec) return false;
        if (!fs::exists(source, ec)) continue;
        // Fails, and so ends the whole call with false, when folder already has an entry of that
        // name.
        fs::create_symlink(source, fs::path(folder) / name, ec);
        if (ec) return false;
    }
    return true;
}

bool LinkAllButSave(const std::string& gameDir, const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(gameDir, ec)) return false;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(gameDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "data.dat" && name != "data.dat.tmp") names.push_back(name);
    }
    // If listing gameDir fails, ec is set and nothing is linked.
    return !ec && LinkEntries(gameDir, folder, names);
}

void RemoveFolder(const std::string& folder) {
    std::error_code ignored;
    // Errors are dropped, so removing a folder that is already gone is not an error.
    fs::remove_all(folder, ignored);
}

}  // namespace playfolder
