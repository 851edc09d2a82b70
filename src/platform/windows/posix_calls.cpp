// pread for Windows: a read at an offset through the descriptor's own handle. (The file position
// moves, unlike POSIX pread's; the game's readers never use it, they always read at an offset.)
#include "platform/windows/posix_calls.h"

#include <windows.h>

#include <cerrno>

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // One call reads at most 2^31 bytes; a caller loops for the rest, as after any short read.
    const DWORD want = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, buffer, want, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        // An error sets errno as POSIX's does, so a caller's retry on EINTR never sees a stale one.
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(got);
}
