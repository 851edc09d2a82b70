// Asset files by relative path, and the plain files of the working directory.
//
// Asset paths come from the game's own data (an animation set names its image), so they are
// confined to the game folder: absolute paths and ".." components are refused, and '\' is read as
// a separator, since data files may be written with either.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "platform/file_replace.h"
#include "platform/platform.h"
#include "base/size_limits.h"

namespace plat {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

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
    std::unique_ptr<AssetFile> file = OpenPlainAsset(resolved);
    if (file && file->size > ceiling) {
        lastProblem.what = "is larger than the " + std::to_string(maxBytes / MiB) + " MiB allowed";
        file.reset();
    }
    return file;
}

}  // namespace

void EnableArchives(int enabled) { archivesEnabled = enabled != 0; }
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

int64_t ReadPlainFile(const char* path, void* buffer, int64_t maxBytes) {
    FilePtr f(std::fopen(path, "rb"));
    if (!f) return errno == ENOENT ? PlainFileMissing : PlainFileUnreadable;
    if (maxBytes <= 0) return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(maxBytes), f.get());
    // A read that stopped on an error (a folder of that name, a failing disk) is not a short file.
    if (std::ferror(f.get())) return PlainFileUnreadable;
    return static_cast<int64_t>(got);
}

bool ReadWholePlainFile(const std::string& path, std::string* contents, int64_t maxBytes) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::string out;
    char chunk[65536];
    size_t n;
    // Counted as it is read, so a pipe or a file that grows meanwhile is held to the ceiling too.
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        if (static_cast<int64_t>(out.size() + n) > maxBytes) return false;
        out.append(chunk, n);
    }
    if (std::ferror(f.get())) return false;
    *contents = std::move(out);
    return true;
}

namespace {

// Clears the way for a new temporary file. A stale one left by an interrupted save is removed only
// when it is a plain file of this user: anything else at that name (a link to another file above
// all) is not ours to remove, and the save then fails.
bool ClearStaleTemporary(const std::string& temporary) {
    struct stat info;
    if (lstat(temporary.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) return false;
    return unlink(temporary.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

bool WritePlainFileAtomic(const char* path, const void* data, int64_t size) {
    const std::string temporary = std::string(path) + ".tmp";
    if (!ClearStaleTemporary(temporary)) return false;
    // Made here and now or not at all: never through a link, never into a file someone else made
    // at that name meanwhile.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
    if (fd < 0) return false;
    bool ok = true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int64_t done = 0; ok && done < size;) {
        const ssize_t wrote = write(fd, bytes + done, static_cast<size_t>(size - done));
        if (wrote < 0 && errno == EINTR) continue;
        ok = wrote > 0;
        if (ok) done += wrote;
    }
    // The data must be on disk before the rename makes it the settings file.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && ReplaceFileWith(temporary, path)) return true;
    unlink(temporary.c_str());
    return false;
}

bool WriteTextOutput(const std::string& path, const std::string& text) {
    if (path == "-") {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
               std::fflush(stdout) == 0;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

namespace detail {

bool ReadAssetBytes(const char* path, std::vector<uint8_t>* bytes, int64_t maxBytes) {
    std::unique_ptr<AssetFile> f = OpenAsset(path, maxBytes);
    if (!f) return false;
    if (f->decoded) {
        // A compressed member is already whole in memory.
        *bytes = std::move(f->contents);
        return true;
    }
    std::vector<uint8_t> out(f->size);
    if (!out.empty() && AssetRead(f.get(), out.data(), out.size()) != static_cast<int64_t>(out.size())) {
        return false;
    }
    *bytes = std::move(out);
    return true;
}

void CloseAllFiles() {
    openFiles.clear();
    ArchiveCloseAll(&archives);
}

}  // namespace detail

}  // namespace plat
