// Where the game finds its files when it may be started from anywhere: the folders that can hold
// the assets, the folder the assets are then read under, and the player's own folder.
#include <filesystem>
#include <optional>

#include "archive/archive_reader.h"
#include "outside/install_layout.h"
#include "outside/own_folder.h"
#include "outside/path_syntax.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && outside::EndsInDroppableSeparator(path)) path.pop_back();
    return path;
}

// An absolute, lexically tidied form; the folder need not exist.
std::string Tidy(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    return WithoutTrailingSlash(absolute.lexically_normal().string());
}

// The same folder reached by two names (a link, or the program started from its own folder)
// is tried once.
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

std::string ProgramFolderTidied() {
    const std::string base = detail::ProgramFolder();
    return base.empty() ? "" : Tidy(base);
}

// The installed layout seen from the program, so an installation moved elsewhere (another
// prefix, an unpacked package) still finds its data; then where this build installs it.
std::vector<std::string> InstalledDataFolders() {
    std::vector<std::string> folders;
    const std::string program = ProgramFolderTidied();
    if (!program.empty()) folders.push_back(Tidy(fs::path(program) / ZQ_DATA_FROM_PROGRAM));
    if (!program.empty() && outside::DataBesideProgram()) folders.push_back(program);
    folders.push_back(Tidy(ZQ_INSTALLED_DATA_DIR));
    return folders;
}

}  // namespace

std::vector<std::string> AssetFolderCandidates(const std::string& given) {
    std::vector<std::string> found;
    auto add = [&](const std::string& folder) {
        if (folder.empty()) return;
        for (const std::string& earlier : found) {
            if (SameFolder(earlier, folder)) return;
        }
        found.push_back(folder);
    };
    if (!given.empty()) return {Tidy(given)};
    // A working directory that has been removed still stands for itself, as ".".
    std::error_code error;
    const fs::path working = fs::current_path(error);
    add(error ? std::string(".") : Tidy(working));
    add(ProgramFolderTidied());
    for (const std::string& installed : InstalledDataFolders()) add(installed);
    return found;
}

bool IsInstalledDataFolder(const std::string& folder) {
    for (const std::string& installed : InstalledDataFolders()) {
        if (SameFolder(folder, installed)) return true;
    }
    return false;
}

namespace {

// Why one kind of asset in the folder cannot be used, or nothing when it can: its archive must open
// and its header read under the key, or its folder must be a folder that holds something.
std::optional<std::string> AssetKindProblem(const std::string& folder, const std::string& name,
                                            const std::string& archiveKey) {
    // Archives and folders are matched without regard to case, as the asset lookup does.
    const std::string archivePath = FindIgnoringCase(folder + "/" + name + ".dat");
    if (!archivePath.empty()) {
        ArchiveSystem system;
        ArchiveConfigure(&system, archiveKey, "dat");
        base::Result<Archive*> archive = ArchiveOpen(&system, archivePath);
        if (!archive) return name + ".dat: " + archive.error();
        ArchiveRelease(*archive);
        return std::nullopt;
    }
    const std::string subfolder = FindIgnoringCase(folder + "/" + name);
    if (subfolder.empty()) return "no " + name;
    std::error_code error;
    if (!fs::is_directory(subfolder, error)) return name + " is not a folder";
    fs::directory_iterator entries(subfolder, error);
    if (error) return name + " cannot be read";
    if (entries == fs::directory_iterator()) return name + " is an empty folder";
    return std::nullopt;
}

}  // namespace

base::Result<void> AssetFolderUsable(const std::string& folder,
                                     const std::vector<std::string>& assetFolders,
                                     const std::string& archiveKey, MissingAssets missing) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) return base::Fail("does not exist");
    if (!error && status.type() != fs::file_type::directory) return base::Fail("is not a folder");
    std::string problems;
    size_t missingKinds = 0;
    for (const std::string& name : assetFolders) {
        if (missing == MissingAssets::Allowed && FindIgnoringCase(folder + "/" + name).empty() &&
            FindIgnoringCase(folder + "/" + name + ".dat").empty()) {
            continue;
        }
        if (std::optional<std::string> problem = AssetKindProblem(folder, name, archiveKey)) {
            problems += (problems.empty() ? "" : ", ") + *problem;
            missingKinds += *problem == "no " + name;
        }
    }
    if (missingKinds == assetFolders.size()) return base::Fail("none of the data");
    if (!problems.empty()) return base::Fail(problems);
    return base::Ok();
}

void SetAssetRoot(const std::string& folder) {
    detail::SetAssetRootOfContext(folder.empty() ? "" : WithoutTrailingSlash(folder) + "/");
}

bool FolderWritable(const std::string& folder) {
    return outside::FolderWritable(folder);
}

}  // namespace plat
