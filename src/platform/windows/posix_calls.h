// The handful of POSIX file calls the game's file layer makes, as mingw-w64 offers them on
// Windows. The Windows build includes this header ahead of every source file (cmake/windows.cmake),
// so the file layer compiles unchanged.
#pragma once

// 64-bit file offsets, and access() that accepts X_OK (Windows' own refuses it).
#define _FILE_OFFSET_BITS 64
#define __USE_MINGW_ACCESS 1
// localtime_r and the other reentrant time functions.
#define _POSIX_THREAD_SAFE_FUNCTIONS 200112L

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

// Every file the game opens with open() asks for O_CLOEXEC; on Windows that also means binary
// mode, without which the C library would rewrite line ends and stop at a ^Z inside an archive.
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
// Windows' C library follows no links, and a stale temporary file is a plain file or nothing.
#define O_NOFOLLOW 0
#define O_NONBLOCK 0
#define lstat stat
#define fsync _commit
#define mkdir(path, mode) _mkdir(path)

#ifdef __cplusplus
extern "C" {
#endif
// Files have no owner the C library reports (st_uid is always 0): every file is the player's own.
static inline int geteuid(void) {
    return 0;
}
// A read at an offset; ends the same way as POSIX pread (0 at the end, -1 on an error).
ssize_t pread(int fd, void* buffer, size_t size, off_t offset);
#ifdef __cplusplus
}
#endif
