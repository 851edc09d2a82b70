#include "bot_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string EnterPlayFolder(const std::string& gameDir, std::string* error) {
    std::error_code ec;
    const fs::path game = fs::absolute(gameDir, ec);
    if (ec || !fs::is_directory(game, ec)) {
        *error = "zq_bot: " + gameDir + " is not a game folder";
        return {};
    }
    std::string pattern = (fs::temp_directory_path(ec) / "zq-bot-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr) {
        *error = "zq_bot: cannot make a play folder";
        return {};
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(game, ec)) {
        const std::string name = entry.path().filename().string();
        if (name == "data.dat" || name == "data.dat.tmp") continue;
        fs::create_symlink(entry.path(), fs::path(pattern) / name, ec);
        if (ec) break;
    }
    if (ec || chdir(pattern.c_str()) != 0) {
        *error = "zq_bot: cannot set up the play folder " + pattern;
        RemovePlayFolder(pattern);
        return {};
    }
    return pattern;
}

void RemovePlayFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}
