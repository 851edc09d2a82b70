// The game's page as the front serves it under /play/ (--site DIR): only regular files inside the
// folder, however the path is written or where a link in it points, each with its type and, for
// a page, the content security policy that lets its own scripts and WebAssembly run and nothing
// else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace scores {

struct PlayFile {
    int fd = -1;  // open for reading; the caller owns it
    uint64_t size = 0;
    std::string type;
    std::string contentSecurityPolicy;  // empty for anything but a page
};

class SiteFolder {
   public:
    // None when `dir` is not a folder.
    static std::optional<SiteFolder> Open(const std::string& dir);

    // The file at `relative` (a decoded path below /play/; a folder means its index.html), or
    // none when there is no regular file of that name inside the folder.
    std::optional<PlayFile> Find(const std::string& relative) const;

   private:
    explicit SiteFolder(std::string root) : root_(std::move(root)) {}
    std::string root_;  // the folder's real path, without a final '/'
};

// The policy of the board's own page (built into the program): its scripts, styles and API only.
extern const char* const BoardPagePolicy;

}  // namespace scores
