/*
 * Gives each test a scratch folder of its own that sees the built assets through links, and runs
 * the built game inside it through the shell. WriteFile, ReadFile, Exists and Run all resolve
 * names against that folder. Run captures the game's two streams in hidden files there and reads
 * them back, so each run overwrites the last one's output. A file meant to go inside a linked
 * asset folder needs OwnAssetFolder on that folder first. The destructor removes the whole folder.
 */
#include "support/game_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "play_folder.h"

namespace fs = std::filesystem;

namespace testsupport {

GameFolder::GameFolder() : path_(playfolder::MakeScratchFolder("test")) {
    // The assets are the built ones; everything else in the folder is the test's own.
    if (path_.empty()) {
        ADD_FAILURE() << "cannot make a scratch folder";
    } else if (!playfolder::LinkEntries(ZQ_GAME_DIR, path_, playfolder::AssetFolders())) {
        ADD_FAILURE() << "cannot link the built assets into " << path_;
    }
}

GameFolder::~GameFolder() {
    // An empty path means the scratch folder was never made, so there is nothing to remove.
    if (!path_.empty()) playfolder::RemoveFolder(path_);
}

void GameFolder::WriteFile(const std::string& name, const std::string& bytes) const {
    // A link to a built asset is replaced, never written through; a folder still linked to the
    // built one must first be made the test's own.
    const fs::path parent = (fs::path(path_) / name).parent_path();
    if (fs::is_symlink(parent)) {
        ADD_FAILURE() << name << " lies in a linked asset folder: call OwnAssetFolder first";
        return;
    }
    std::error_code ignored;
    // Removing first replaces a link with a plain file instead of writing through it into the
    // built asset; the error is ignored when nothing is there yet.
    fs::remove(fs::path(path_) / name, ignored);
    std::ofstream(fs::path(path_) / name, std::ios::binary) << bytes;
}

std::string GameFolder::ReadFile(const std::string& name) const {
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened reads as an empty string.
    out << in.rdbuf();
    return out.str();
}

void GameFolder::OwnAssetFolder(const std::string& folder) const {
    const fs::path own = fs::path(path_) / folder;
    // A folder that is already the test's own, or absent, is left alone, so calling this twice
    // does no harm.
    if (!fs::is_symlink(own)) return;
    fs::remove(own);
    fs::create_directory(own);
    for (const auto& entry : fs::directory_iterator(fs::path(ZQ_GAME_DIR) / folder)) {
        // Each file is linked back to the built one, so WriteFile can replace single files and
        // leave the rest pointing at the build.
        fs::create_symlink(entry.path(), own / entry.path().filename());
    }
}

bool GameFolder::Exists(const std::string& name) const {
    return fs::exists(fs::path(path_) / name);
}

void GameFolder::RemoveAssets() const {
    for (const std::string& folder : playfolder::AssetFolders()) {
        std::error_code ignored;
        fs::remove(fs::path(path_) / folder, ignored);
    }
}

GameRun GameFolder::Run(const std::string& arguments, const std::string& environment,
                        const std::string& program) const {
    const std::string outPath = path_ + "/.stdout", errPath = path_ + "/.stderr";
    const std::string binary = program.empty() ? ZQ_BINARY : program;
    // The arguments go in unquoted, so callers quote their own paths and may add shell syntax such
    // as "2>&1 | cat"; the environment text is placed before the program as variable assignments.
    const std::string command = "cd '" + path_ + "' && " + environment + " '" + binary + "' " +
                                arguments + " > '" + outPath + "' 2> '" + errPath + "'";
    const int status = std::system(command.c_str());
    GameRun run;
    // A shell killed by a signal gives -1; after a pipe the code is that of the last command in
    // it.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(".stdout");
    run.err = ReadFile(".stderr");
    return run;
}

}  // namespace testsupport
