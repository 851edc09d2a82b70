/*
 * Makes a scratch folder linking all of the game's files except the save, and enters it; any
 * failure after the folder exists removes it again before returning empty.
 */
#include "bot_folder.h"

#include <unistd.h>

#include "play_folder.h"

std::string EnterPlayFolder(const std::string& gameDir, std::string* error) {
    const std::string folder = playfolder::MakeScratchFolder("bot");
    if (folder.empty()) {
        *error = "zq_bot: cannot make a play folder";
        return {};
    }
    if (!playfolder::LinkAllButSave(gameDir, folder)) {
        *error = "zq_bot: " + gameDir + " is not a game folder, or cannot be linked into " + folder;
        RemovePlayFolder(folder);
        return {};
    }
    // The folder is entered only after linking succeeds, so no failure leaves the process inside
    // it.
    if (chdir(folder.c_str()) != 0) {
        *error = "zq_bot: cannot enter the play folder " + folder;
        RemovePlayFolder(folder);
        return {};
    }
    return folder;
}

void RemovePlayFolder(const std::string& folder) {
    playfolder::RemoveFolder(folder);
}
