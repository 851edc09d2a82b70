/* Loaded into the game by scripts/kill-during-save: widens the stage-clear save to a window of
 * milliseconds by pausing around each of its system calls, and kills the game with SIGKILL a
 * chosen number of microseconds after the save began, from a thread of its own, so the kill can
 * land anywhere in the save, inside a call as well as between two.
 *   ZQ_KILL_AFTER_US  microseconds from the save's first call to the kill
 *   ZQ_PAUSE_US       pause before and after each call of the save (default 2000) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int saveFd = -1;
static int killerStarted = 0;

static void Pause(void) {
    const char* text = getenv("ZQ_PAUSE_US");
    usleep(text ? (useconds_t)atol(text) : 2000);
}

static void* Killer(void* unused) {
    (void)unused;
    const char* text = getenv("ZQ_KILL_AFTER_US");
    usleep(text ? (useconds_t)atol(text) : 0);
    kill(getpid(), SIGKILL);
    return NULL;
}

static int IsTemporary(const char* path) {
    const size_t length = strlen(path), suffix = strlen("data.dat.tmp");
    return length >= suffix && strcmp(path + length - suffix, "data.dat.tmp") == 0;
}

static void SaveBegins(void) {
    if (killerStarted || getenv("ZQ_KILL_AFTER_US") == NULL) return;
    killerStarted = 1;
    pthread_t thread;
    pthread_create(&thread, NULL, Killer, NULL);
}

static int OpenWith(const char* name, const char* path, int flags, mode_t mode) {
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
    if (!IsTemporary(path)) return real(path, flags, mode);
    SaveBegins();
    Pause();
    const int fd = real(path, flags, mode);
    if (fd >= 0) saveFd = fd;
    Pause();
    return fd;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return OpenWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return OpenWith("open64", path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    ssize_t (*real)(int, const void*, size_t) = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (fd != saveFd) return real(fd, data, size);
    Pause();
    const ssize_t wrote = real(fd, data, size);
    Pause();
    return wrote;
}

int fsync(int fd) {
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (fd != saveFd) return real(fd);
    Pause();
    const int result = real(fd);
    Pause();
    return result;
}

int close(int fd) {
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if (fd != saveFd) return real(fd);
    saveFd = -1;
    Pause();
    const int result = real(fd);
    Pause();
    return result;
}

int rename(const char* from, const char* to) {
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    if (!IsTemporary(from)) return real(from, to);
    Pause();
    const int result = real(from, to);
    Pause();
    return result;
}
