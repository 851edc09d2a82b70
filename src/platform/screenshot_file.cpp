// F12's screenshots: the game's picture as a PNG in the player's own folder, under a name made
// from the time, so shots never overwrite each other.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "compositor/compositor.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace plat::detail {

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// "zq-20260131-235959-123.png" in local time; a second shot in the same millisecond gets "-2".
std::string FreeScreenshotName(const std::string& folder) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "zq-%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  millis);
    std::string path = folder + stamp + ".png";
    for (int n = 2; Exists(path) && n < 1000; ++n) {
        path = folder + stamp + "-" + std::to_string(n) + ".png";
    }
    return path;
}

}  // namespace

void SaveScreenshotOfPicture() {
    const int picture = BackBufferContent().image;
    const std::string user = UserFolder();
    if (user.empty()) {
        std::fprintf(stderr, "zq: cannot save a screenshot: no folder of your own to put it in\n");
        return;
    }
    const std::string folder = user + "screenshots/";
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "zq: cannot make the folder %s\n", folder.c_str());
        return;
    }
    const std::string path = FreeScreenshotName(folder);
    if (const base::Result<void> written = SaveImagePng(picture, path); !written) {
        std::fprintf(stderr, "zq: cannot write the screenshot to %s: it %s\n", path.c_str(),
                     written.error().c_str());
        return;
    }
    std::fprintf(stderr, "zq: screenshot saved to %s\n", path.c_str());
}

}  // namespace plat::detail
