// What stands at a name on Windows, looked at the way the POSIX build looks with lstat: a link
// (a symbolic link or a junction) is seen as a link, not followed, and a device or a pipe is seen
// as one without being read or written. The outputs and the saves look before they write.
#pragma once

#include <string>

namespace outside {

enum class FilePlace {
    Nothing,      // no file by that name (nor the folder it would be in)
    RegularFile,  // a file on a disk
    Link,         // a symbolic link or a junction, whatever it points to
    Other,        // a folder, a device, a pipe, a disk or volume as a whole
    Unknown,      // cannot be looked at; errno says why
};

FilePlace PlaceOf(const std::string& path);

// The same look at a file already opened (a HANDLE), so what was opened is what was looked at.
FilePlace PlaceOfOpened(void* handle);

// Sets errno from the thread's last Windows error, for a message in the C library's words.
void ErrnoFromLastError();

}  // namespace outside
