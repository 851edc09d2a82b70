/*
 * Gives the kept-runs folder its POSIX calls: listing a folder's names, making a folder, testing a
 * name without following a link, and removing a file.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "outside/run_folder.h"

namespace outside {

std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    // The list keeps "." and ".." as readdir returns them.
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

bool MakeFolder(const std::string& folder) {
    // An existing folder counts as made; a file of that name does not.
    if (mkdir(folder.c_str(), 0777) == 0) return true;
    struct stat info;
    return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat info;
    // lstat, so a dangling link exists. Any failure but ENOENT also counts as existing.
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

void RemoveFile(const std::string& path) {
    std::remove(path.c_str());
}

}  // namespace outside
