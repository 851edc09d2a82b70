// Asset files by relative path, and the plain files of the working directory.
//
// Asset paths come from the game's own data (an animation set names its image), so they are
// confined to the game folder: absolute paths and ".." components are refused, and '\' is read as
// a separator, since data files may be written with either.
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/size_limits.h"
#include "outside/output_file.h"
#include "outside/outside_file.h"
#include "outside/save_file.h"
#include "platform/platform.h"

namespace plat {

namespace {

// Open asset files; handle h is openFiles[h - 1]. The game opens a handful at a time.
constexpr size_t MaxOpenFiles = 32768;
struct OpenAssetFile {
    std::unique_ptr<AssetFile> file;
    std::string shownName;  // how messages name it: the member of its archive, or the path
};
std::vector<OpenAssetFile> openFiles;

bool archivesEnabled = false;
ArchiveSystem archives;
// What went wrong with the last asset that did not open, beyond being missing.
AssetOpenProblem lastProblem;

// The asset path as a path under the working directory, or "" when it would leave the folder.
std::string AssetPath(const char* path) {
    if (path == nullptr || path[0] == '\0') return "";
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    if (out[0] == '/') return "";
    size_t start = 0;
    while (start <= out.size()) {
        size_t end = out.find('/', start);
        if (end == std::string::npos) end = out.size();
        if (out.compare(start, end - start, "..") == 0 && end - start == 2) return "";
        start = end + 1;
    }
    return out;
}

// No asset of any kind may be larger than the largest ceiling; each reader applies its own.
constexpr int64_t MaxAnyAssetBytes =
    std::max({MaxImageFileBytes, MaxSoundFileBytes, MaxMapFileBytes, MaxAnimSetFileBytes});

// Messages name an asset as the game does, by its path under the data folder.
std::string UnderDataFolder(const std::string& resolved) {
    const std::string root = detail::AssetUnderRoot("");
    return resolved.compare(0, root.size(), root) == 0 ? resolved.substr(root.size()) : resolved;
}

std::unique_ptr<AssetFile> OpenAsset(const char* path, int64_t maxBytes = MaxAnyAssetBytes) {
    lastProblem = {};
    const std::string relative = AssetPath(path);
    if (relative.empty()) return nullptr;
    const std::string resolved = detail::AssetUnderRoot(relative);
    const auto ceiling = static_cast<uint64_t>(maxBytes);
    if (archivesEnabled) {
        std::unique_ptr<AssetFile> file =
            ArchiveAwareOpen(&archives, resolved, ceiling, &lastProblem);
        lastProblem.where = UnderDataFolder(lastProblem.where);
        return file;
    }
    lastProblem.where = relative;
    base::Result<std::unique_ptr<AssetFile>> file = OpenPlainAsset(resolved, ceiling);
    if (!file) {
        lastProblem.what = file.error();
        return nullptr;
    }
    return std::move(file.value());
}

}  // namespace

void EnableArchives(int enabled) {
    archivesEnabled = enabled != 0;
}
void SetArchiveExtension(const char* extension) {
    ArchiveConfigure(&archives, archives.keyString, extension != nullptr ? extension : "");
}
void SetArchiveKey(const char* key) {
    ArchiveConfigure(&archives, key != nullptr ? key : "", archives.extension);
}

int64_t FileSize(const char* path) {
    std::unique_ptr<AssetFile> f = OpenAsset(path);
    return f ? static_cast<int64_t>(f->size) : -1;
}

int64_t OpenFileSize(int handle) {
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size() ||
        !openFiles[handle - 1].file) {
        return -1;
    }
    return static_cast<int64_t>(openFiles[handle - 1].file->size);
}

int OpenFile(const char* path, int /*mode*/) {
    std::unique_ptr<AssetFile> f = OpenAsset(path);
    if (!f) return 0;
    OpenAssetFile entry{std::move(f), lastProblem.where};
    for (size_t i = 0; i < openFiles.size(); ++i) {
        if (!openFiles[i].file) {
            openFiles[i] = std::move(entry);
            return static_cast<int>(i + 1);
        }
    }
    if (openFiles.size() >= MaxOpenFiles) return 0;
    openFiles.push_back(std::move(entry));
    return static_cast<int>(openFiles.size());
}

std::string FileShownName(int handle) {
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size()) return "";
    return openFiles[handle - 1].shownName;
}

std::string LastAssetProblem() {
    return lastProblem.what.empty() ? "" : lastProblem.where + " " + lastProblem.what;
}

int64_t ReadFile(void* buffer, int64_t size, int handle) {
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size() || buffer == nullptr ||
        size <= 0) {
        return 0;
    }
    AssetFile* f = openFiles[handle - 1].file.get();
    if (f == nullptr) return 0;
    return AssetRead(f, buffer, static_cast<uint64_t>(size));
}

int CloseFile(int handle) {
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size() ||
        !openFiles[handle - 1].file) {
        return -1;
    }
    openFiles[handle - 1] = {};
    return 0;
}

base::Result<std::optional<std::string>> ReadPlainFile(const std::string& path,
                                                       const outside::SaveKind& kind) {
    // The file a link stands for counts only when it is a save of the kind, the player's own.
    base::Result<std::string> target = outside::SaveTarget(path, kind);
    if (!target) return target.failure();
    // Only the start is read, so the file's own size does not matter.
    base::Result<std::optional<outside::OpenFile>> file =
        outside::OpenIfPresent(*target, ~uint64_t{0});
    if (!file) return file.failure();
    if (!file->has_value()) return std::optional<std::string>();
    std::string bytes(std::min(kind.maxBytes, (*file)->size()), '\0');
    bytes.resize((*file)->ReadAt(bytes.data(), bytes.size(), 0));
    return std::optional<std::string>(std::move(bytes));
}

base::Result<std::string> ReadWholePlainFile(const std::string& path, int64_t maxBytes) {
    return outside::ReadWhole(path, static_cast<uint64_t>(std::max<int64_t>(maxBytes, 0)));
}

base::Result<void> WritePlainFileAtomic(const std::string& path, const outside::SaveKind& kind,
                                        const void* data, int64_t size) {
    base::Result<std::string> target = outside::SaveTarget(path, kind);
    if (!target) return target.failure();
    if (size < 0) return base::Fail("cannot be written");
    return outside::ReplaceAtomically(*target, data, static_cast<uint64_t>(size));
}

base::Result<void> WriteTextOutput(const std::string& path, const std::string& text) {
    if (path == "-") {
        if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
            std::fflush(stdout) == 0) {
            return base::Ok();
        }
        return base::Fail("cannot be written");
    }
    return outside::WriteOutputFile(path, text.data(), text.size());
}

namespace detail {

base::Result<std::vector<uint8_t>> ReadAssetBytes(const char* path, int64_t maxBytes) {
    const std::string named = path != nullptr ? path : "";
    std::unique_ptr<AssetFile> f = OpenAsset(path, maxBytes);
    if (!f) {
        const std::string problem = LastAssetProblem();
        return base::Fail(!problem.empty() ? problem : named + " cannot be opened");
    }
    // A compressed member is already whole in memory.
    if (f->decoded) return std::move(f->contents);
    std::vector<uint8_t> bytes(f->size);
    if (!bytes.empty() &&
        AssetRead(f.get(), bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
        return base::Fail(named + " cannot be read (it ended early)");
    }
    return bytes;
}

void CloseAllFiles() {
    openFiles.clear();
    ArchiveCloseAll(&archives);
}

}  // namespace detail

}  // namespace plat
