#include "outside/file_place_windows.h"

#include <windows.h>

#include <cerrno>
#include <string>

namespace outside {

namespace {

// "\\.\" names a device (a disk, a volume, a port) and "\\?\GLOBALROOT\" any object of the
// system; neither is ever a player's output or save, so neither is opened even to look.
bool NamesTheDeviceSpace(const std::string& path) {
    auto starts = [&](const char* prefix) {
        return _strnicmp(path.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
    };
    return starts("\\\\.\\") || starts("//./") || starts("\\\\?\\GLOBALROOT") ||
           starts("//?/GLOBALROOT");
}

}  // namespace

FilePlace PlaceOfOpened(void* handle) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return FilePlace::Other;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return FilePlace::Other;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return FilePlace::Link;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        return FilePlace::Other;
    }
    return FilePlace::RegularFile;
}

FilePlace PlaceOf(const std::string& path) {
    if (NamesTheDeviceSpace(path)) return FilePlace::Other;
    // The name's own attributes, not those of what a link points to. (Wine shows a link to a
    // folder here, and only here; a link to a file it hides altogether.)
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return FilePlace::Link;
    }
    // Opened to read its attributes only (no data is read or written, a device is not started),
    // the link itself rather than what it points to, and a folder as well as a file.
    const HANDLE handle = CreateFileA(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return FilePlace::Nothing;
        }
        ErrnoFromLastError();
        return FilePlace::Unknown;
    }
    const FilePlace place = PlaceOfOpened(handle);
    CloseHandle(handle);
    return place;
}

void ErrnoFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_BAD_PATHNAME:
            errno = EINVAL;
            break;
        default:
            errno = EIO;
    }
}

}  // namespace outside
