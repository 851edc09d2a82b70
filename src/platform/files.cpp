// Asset files by relative path, and the plain files of the working directory.
//
// Asset paths come from the game's own data (an animation set names its image), so they are
// confined to the game folder: absolute paths and ".." components are refused, and '\' is read as
// a separator, since data files may be written with either.
#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/size_limits.h"
#include "outside/output_file.h"
#include "outside/outside_file.h"
#include "outside/save_file.h"
#include "platform/asset_cache.h"
#include "platform/context.h"
#include "platform/platform.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

// The game opens a handful of files at a time.
constexpr size_t MaxOpenFiles = 32768;

detail::FileState& Files() {
    return CurrentContext().files;
}

// The asset path as a path under the data folder, or "" when it would leave the folder.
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
std::string UnderDataFolder(const detail::FileState& files, const std::string& resolved) {
    const std::string& root = files.assetRoot;
    return resolved.compare(0, root.size(), root) == 0 ? resolved.substr(root.size()) : resolved;
}

// ---- Keys of the process's store of asset bytes (asset_cache.h) ----

// A file's absolute path, size and modification time; "" when they cannot be had.
std::string FileIdentity(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return "";
    const uintmax_t size = fs::file_size(absolute, error);
    if (error) return "";
    const fs::file_time_type modified = fs::last_write_time(absolute, error);
    if (error) return "";
    // The clock's own count may be wider than 64 bits (the WebAssembly library's is).
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return absolute.lexically_normal().string() + '\n' +
           std::to_string(static_cast<unsigned long long>(size)) + '\n' +
           std::to_string(static_cast<long long>(nanoseconds));
}

std::string PlainKey(const std::string& resolved) {
    const std::string identity = FileIdentity(resolved);
    return identity.empty() ? "" : "plain\n" + identity;
}

// A member's bytes are fixed by the archive file, the key it is read under and the entry.
std::string MemberKey(Archive& archive, const std::string& inner, const ArchiveMember& member) {
    if (archive.identity.empty()) archive.identity = FileIdentity(archive.path);
    const std::string& identity = archive.identity;
    if (identity.empty()) return "";
    const ArchiveEntry& entry = member.entry;
    return "member\n" + identity + '\n' + archive.keyString + '\n' + inner + '\n' +
           std::to_string(entry.dataOffset) + ' ' + std::to_string(entry.plainSize) + ' ' +
           std::to_string(entry.packedSize);
}

std::unique_ptr<AssetFile> FromKept(const detail::KeptBytes& bytes) {
    auto file = std::make_unique<AssetFile>();
    file->contents = *bytes;
    file->decoded = true;
    file->size = bytes->size();
    return file;
}

// The bytes of a file just opened go to the store; a file read piece by piece is read whole once
// and put back at its start, as it was opened.
void KeepOpened(const std::string& key, AssetFile* file) {
    if (key.empty() || file == nullptr) return;
    if (file->decoded) {
        detail::KeepAsset(key, file->contents);
        return;
    }
    if (static_cast<int64_t>(file->size) > MaxKeptAssetBytes - detail::KeptAssetBytes()) return;
    std::vector<uint8_t> bytes(file->size);
    const bool whole = bytes.empty() || AssetRead(file, bytes.data(), bytes.size()) ==
                                            static_cast<int64_t>(bytes.size());
    AssetSeek(file, 0, SEEK_SET);
    if (whole) detail::KeepAsset(key, bytes);
}

struct OpenedAsset {
    std::unique_ptr<AssetFile> file;
    std::string location;  // its key in the store; "" when it has none
};

// Where a path's bytes lie when archives are read: the member when the path's archive holds it,
// else the plain file. `archive` comes with one more use, for the caller to release.
struct ArchivedPlace {
    Archive* archive = nullptr;
    bool inArchive = false;
    std::string inner;
    ArchiveMember member;
};

ArchivedPlace PlaceOf(detail::FileState& files, const std::string& resolved) {
    ArchivedPlace place;
    place.archive = ArchiveLocate(&files.archives, resolved, &place.inner);
    place.inArchive =
        place.archive != nullptr && ArchiveFind(*place.archive, place.inner, &place.member);
    return place;
}

std::string KeyOf(ArchivedPlace& place, const std::string& resolved) {
    return place.inArchive ? MemberKey(*place.archive, place.inner, place.member)
                           : PlainKey(resolved);
}

// As ArchiveAwareOpen, with the store asked first: the member when the path's archive holds it,
// else the plain file. What is found in the store is what the archive or the file would give.
OpenedAsset OpenThroughArchives(detail::FileState& files, const std::string& resolved,
                                uint64_t ceiling, detail::KeepBytes keep) {
    std::string key;
    if (keep == detail::KeepBytes::Yes) {
        ArchivedPlace place = PlaceOf(files, resolved);
        key = KeyOf(place, resolved);
        const detail::KeptBytes kept = detail::FindKeptAsset(key);
        uint64_t keptSize = 0;
        if (kept) keptSize = place.inArchive ? place.member.entry.plainSize : kept->size();
        if (kept && keptSize <= ceiling) {
            const std::string shown =
                place.inArchive ? ArchiveMemberName(*place.archive, place.inner) : resolved;
            files.lastProblem = {UnderDataFolder(files, shown), ""};
            ArchiveRelease(place.archive);
            return {FromKept(kept), key};
        }
        ArchiveRelease(place.archive);
    }
    std::unique_ptr<AssetFile> file =
        ArchiveAwareOpen(&files.archives, resolved, ceiling, &files.lastProblem);
    files.lastProblem.where = UnderDataFolder(files, files.lastProblem.where);
    KeepOpened(key, file.get());
    return {std::move(file), key};
}

OpenedAsset OpenAsset(const char* path, int64_t maxBytes, detail::KeepBytes keep) {
    detail::FileState& files = Files();
    files.lastProblem = {};
    const std::string relative = AssetPath(path);
    if (relative.empty()) return {};
    const std::string resolved = files.assetRoot + relative;
    const auto ceiling = static_cast<uint64_t>(maxBytes);
    if (files.archivesEnabled) return OpenThroughArchives(files, resolved, ceiling, keep);
    files.lastProblem.where = relative;
    const std::string key = keep == detail::KeepBytes::Yes ? PlainKey(resolved) : "";
    if (detail::KeptBytes kept = detail::FindKeptAsset(key); kept && kept->size() <= ceiling) {
        return {FromKept(kept), key};
    }
    base::Result<std::unique_ptr<AssetFile>> file = OpenPlainAsset(resolved, ceiling);
    if (!file) {
        files.lastProblem.what = file.error();
        return {};
    }
    KeepOpened(key, file->get());
    return {std::move(file.value()), key};
}

int AddOpenFile(std::unique_ptr<AssetFile> file) {
    if (!file) return 0;
    detail::FileState& files = Files();
    std::vector<detail::OpenAssetFile>& openFiles = files.openFiles;
    detail::OpenAssetFile entry{std::move(file), files.lastProblem.where};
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

AssetFile* OpenedFile(int handle) {
    std::vector<detail::OpenAssetFile>& openFiles = Files().openFiles;
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size()) return nullptr;
    return openFiles[handle - 1].file.get();
}

}  // namespace

void EnableArchives(int enabled) {
    Files().archivesEnabled = enabled != 0;
}
void SetArchiveExtension(const char* extension) {
    ArchiveSystem& archives = Files().archives;
    ArchiveConfigure(&archives, archives.keyString, extension != nullptr ? extension : "");
}
void SetArchiveKey(const char* key) {
    ArchiveSystem& archives = Files().archives;
    ArchiveConfigure(&archives, key != nullptr ? key : "", archives.extension);
}

int64_t FileSize(const char* path) {
    std::unique_ptr<AssetFile> f = OpenAsset(path, MaxAnyAssetBytes, detail::KeepBytes::No).file;
    return f ? static_cast<int64_t>(f->size) : -1;
}

int64_t OpenFileSize(int handle) {
    const AssetFile* f = OpenedFile(handle);
    return f != nullptr ? static_cast<int64_t>(f->size) : -1;
}

int OpenFile(const char* path, int /*mode*/) {
    return AddOpenFile(OpenAsset(path, MaxAnyAssetBytes, detail::KeepBytes::Yes).file);
}

std::string FileShownName(int handle) {
    const std::vector<detail::OpenAssetFile>& openFiles = Files().openFiles;
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size()) return "";
    return openFiles[handle - 1].shownName;
}

std::string LastAssetProblem() {
    const AssetOpenProblem& problem = Files().lastProblem;
    return problem.what.empty() ? "" : problem.where + " " + problem.what;
}

int64_t ReadFile(void* buffer, int64_t size, int handle) {
    AssetFile* f = OpenedFile(handle);
    if (f == nullptr || buffer == nullptr || size <= 0) return 0;
    return AssetRead(f, buffer, static_cast<uint64_t>(size));
}

int CloseFile(int handle) {
    if (OpenedFile(handle) == nullptr) return -1;
    Files().openFiles[handle - 1] = {};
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

base::Result<std::vector<uint8_t>> ReadAssetBytes(const char* path, int64_t maxBytes,
                                                  KeepBytes keep, std::string* location) {
    const std::string named = path != nullptr ? path : "";
    OpenedAsset opened = OpenAsset(path, maxBytes, keep);
    if (location != nullptr) *location = opened.location;
    std::unique_ptr<AssetFile>& f = opened.file;
    if (!f) {
        const std::string problem = LastAssetProblem();
        return base::Fail(!problem.empty() ? problem : named + " cannot be opened");
    }
    // A compressed member, or an asset from the store, is already whole in memory.
    if (f->decoded) return std::move(f->contents);
    std::vector<uint8_t> bytes(f->size);
    if (!bytes.empty() &&
        AssetRead(f.get(), bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
        return base::Fail(named + " cannot be read (it ended early)");
    }
    return bytes;
}

std::string AssetLocation(const char* path) {
    FileState& files = Files();
    const std::string relative = AssetPath(path);
    if (relative.empty()) return "";
    const std::string resolved = files.assetRoot + relative;
    if (!files.archivesEnabled) return PlainKey(resolved);
    ArchivedPlace place = PlaceOf(files, resolved);
    std::string key = KeyOf(place, resolved);
    ArchiveRelease(place.archive);
    return key;
}

int OpenFileUnkept(const char* path) {
    return AddOpenFile(OpenAsset(path, MaxAnyAssetBytes, KeepBytes::No).file);
}

std::string AssetUnderRoot(const std::string& relative) {
    return Files().assetRoot + relative;
}

void SetAssetRootOfContext(const std::string& root) {
    Files().assetRoot = root;
}

void CloseAllFiles() {
    FileState& files = Files();
    files.openFiles.clear();
    ArchiveCloseAll(&files.archives);
}

}  // namespace detail

}  // namespace plat
