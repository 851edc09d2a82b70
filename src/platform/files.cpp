// Asset files by relative path, and the plain files of the working directory.
//
// Asset paths come from the game's own data (an animation set names its image), so they are
// confined to the game folder: absolute paths and ".." components are refused, and '\' is read as
// a separator, since data files may be written with either.
#include "platform/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "platform/platform.h"

namespace plat {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Open asset files; handle h is openFiles[h - 1]. The game opens a handful at a time.
constexpr size_t MaxOpenFiles = 32768;
std::vector<std::unique_ptr<AssetFile>> openFiles;

bool archivesEnabled = false;
ArchiveSystem archives;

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

std::unique_ptr<AssetFile> OpenAsset(const char* path) {
    const std::string relative = AssetPath(path);
    if (relative.empty()) return nullptr;
    const std::string resolved = detail::AssetUnderRoot(relative);
    return archivesEnabled ? ArchiveAwareOpen(&archives, resolved) : OpenPlainAsset(resolved);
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
    for (size_t i = 0; i < openFiles.size(); ++i) {
        if (!openFiles[i]) {
            openFiles[i] = std::move(f);
            return static_cast<int>(i + 1);
        }
    }
    if (openFiles.size() >= MaxOpenFiles) return 0;
    openFiles.push_back(std::move(f));
    return static_cast<int>(openFiles.size());
}

int64_t ReadFile(void* buffer, int64_t size, int handle) {
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size() || buffer == nullptr ||
        size <= 0) {
        return 0;
    }
    AssetFile* f = openFiles[handle - 1].get();
    if (f == nullptr) return 0;
    return AssetRead(f, buffer, static_cast<uint64_t>(size));
}

int CloseFile(int handle) {
    if (handle <= 0 || static_cast<size_t>(handle) > openFiles.size() || !openFiles[handle - 1]) {
        return -1;
    }
    openFiles[handle - 1].reset();
    return 0;
}

int64_t ReadPlainFile(const char* path, void* buffer, int64_t maxBytes) {
    FilePtr f(std::fopen(path, "rb"));
    if (!f) return -1;
    if (maxBytes <= 0) return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(maxBytes), f.get()));
}

bool ReadWholePlainFile(const std::string& path, std::string* contents) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::string out;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) out.append(chunk, n);
    if (std::ferror(f.get())) return false;
    *contents = std::move(out);
    return true;
}

bool WritePlainFileAtomic(const char* path, const void* data, int64_t size) {
    const std::string temporary = std::string(path) + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = size <= 0 || std::fwrite(data, 1, static_cast<size_t>(size), f) ==
                               static_cast<size_t>(size);
    ok = std::fflush(f) == 0 && ok;
    // The data must be on disk before the rename makes it the settings file.
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path) == 0) return true;
    std::remove(temporary.c_str());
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

bool ReadAssetBytes(const char* path, std::vector<uint8_t>* bytes) {
    std::unique_ptr<AssetFile> f = OpenAsset(path);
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
