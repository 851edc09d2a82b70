/*
 * Gives the kept-runs folder its Windows calls, through FindFirstFile and file attributes.
 */
#include <direct.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>

#include "outside/run_folder.h"

namespace outside {

std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The name is joined with "*" as it stands, so `folder` must end in a separator to list its
    // own entries; "." and ".." come back too.
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool MakeFolder(const std::string& folder) {
    // The result is ignored: what counts is whether a folder stands there afterwards, so an
    // existing one counts as made.
    _mkdir(folder.c_str());
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string& path) {
    // Any failure reads as not existing, not only a missing name.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveFile(const std::string& path) {
    std::remove(path.c_str());
}

}  // namespace outside
