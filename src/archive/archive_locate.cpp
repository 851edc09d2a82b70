// Finding the archive a path lies in. The search compares in upper case, as on the file systems
// the archives were first made for; on a file system that tells case apart, each component of
// an archive's path is matched against the names in its folder without regard to case, so
// grp_t.dat, GRP_T.dat and Grp_T.DAT all stand for the folder grp_t.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "archive/archive_reader.h"
#include "outside/path_syntax.h"

namespace {

bool IsSlash(char c) {
    return c == '/' || c == '\\';
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && (IsSlash(path[0]) || outside::DriveLength(path) > 0)) return path;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) return path;
    std::string cwd = buffer;
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + path;
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A path the walk below would give back as it is when it exists: one leading '/', '/' alone
// between components and none at the end.
bool WrittenAsTheWalkWritesIt(const std::string& path) {
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
    if (path.find('\\') != std::string::npos) return false;
    return path.find("//") == std::string::npos;
}

}  // namespace

std::string FindIgnoringCase(const std::string& absolutePath) {
    // Where the path is there as it is written, every folder on the way is too: one look at the
    // whole path spares a look at each of its folders.
    if (outside::DriveLength(absolutePath) == 0 && WrittenAsTheWalkWritesIt(absolutePath) &&
        Exists(absolutePath)) {
        return absolutePath;
    }
    std::string real;
    size_t i = outside::DriveLength(absolutePath);
    const std::string drive = absolutePath.substr(0, i);
    while (i < absolutePath.size() && IsSlash(absolutePath[i])) ++i;
    real = drive + (i - drive.size() >= 2 ? "//" : "/");
    while (i < absolutePath.size()) {
        size_t end = i;
        while (end < absolutePath.size() && !IsSlash(absolutePath[end])) ++end;
        const std::string part = absolutePath.substr(i, end - i);
        i = end;
        while (i < absolutePath.size() && IsSlash(absolutePath[i])) ++i;
        if (part.empty()) continue;
        std::string next = real + part;
        if (part != "." && part != ".." && !Exists(next)) {
            DIR* dir = opendir(real.c_str());
            if (dir == nullptr) return "";
            const std::string wanted = Upper(part);
            next.clear();
            while (const dirent* entry = readdir(dir)) {
                if (Upper(entry->d_name) == wanted) {
                    next = real + entry->d_name;
                    break;
                }
            }
            closedir(dir);
            if (next.empty()) return "";
        }
        real = i < absolutePath.size() ? next + "/" : next;
    }
    return real;
}

std::string ShownFromWorkingFolder(const std::string& path) {
    std::string shown = path;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) != nullptr) {
        std::string folder = buffer;
        if (folder.empty() || folder.back() != '/') folder += '/';
        if (shown.compare(0, folder.size(), folder) == 0) shown.erase(0, folder.size());
    }
    return shown;
}

Archive* ArchiveLocate(ArchiveSystem* system, const std::string& path, std::string* innerPath,
                       AssetOpenProblem* problem) {
    const std::string absolute = Absolute(path);
    const std::string upper = Upper(absolute);
    // A folder found before is used again without a new walk; of two, the outer one, which a walk
    // would come to first.
    const RememberedFolder* found = nullptr;
    for (const RememberedFolder& r : system->remembered) {
        const std::string& folder = r.folder;
        if (upper.size() > folder.size() && upper.compare(0, folder.size(), folder) == 0 &&
            IsSlash(upper[folder.size()]) &&
            (found == nullptr || folder.size() < found->folder.size())) {
            found = &r;
        }
    }
    if (found != nullptr) {
        ++found->archive->useCount;
        *innerPath = absolute.substr(found->folder.size() + 1);
        return found->archive;
    }
    // Leading separators (one, or the pair of a network path) name no archive.
    size_t start = 0;
    while (start < absolute.size() && IsSlash(absolute[start])) ++start;
    for (size_t i = start; i < absolute.size(); ++i) {
        if (!IsSlash(absolute[i])) continue;
        const size_t componentStart = absolute.find_last_of("/\\", i - 1) + 1;
        const std::string component = absolute.substr(componentStart, i - componentStart);
        if (component.empty() || component == "." || component == "..") continue;
        const std::string prefix = absolute.substr(0, i);
        const std::string prefixUpper = upper.substr(0, i);
        std::vector<std::string>& without = system->withoutArchive;
        if (std::find(without.begin(), without.end(), prefixUpper) != without.end()) continue;
        const std::string file = FindIgnoringCase(prefix + "." + system->extension);
        if (file.empty()) {
            without.push_back(prefixUpper);
            continue;
        }
        base::Result<Archive*> opened = ArchiveOpen(system, file);
        if (!opened) {
            // Skipped, so a folder of the same name is still read; its reason is kept for when
            // there is none.
            if (problem != nullptr && problem->what.empty()) {
                *problem = {ShownFromWorkingFolder(file) + ":", opened.error()};
            }
            continue;
        }
        Archive* archive = *opened;
        system->remembered.push_back({Upper(prefix), archive});
        *innerPath = absolute.substr(i + 1);
        return archive;
    }
    return nullptr;
}
