// Opening a file that must be there, and reading a whole file: both through the system's opener
// (OpenIfPresent, outside_file_*.cpp).
#include "outside/outside_file.h"

#include <optional>
#include <utility>

namespace outside {

base::Result<OpenFile> Open(const std::string& path, uint64_t maxBytes) {
    base::Result<std::optional<OpenFile>> found = OpenIfPresent(path, maxBytes);
    if (!found) return found.failure();
    if (!found->has_value()) return base::Fail("does not exist");
    return std::move(**found);
}

base::Result<std::string> ReadWhole(const std::string& path, uint64_t maxBytes) {
    base::Result<OpenFile> file = Open(path, maxBytes);
    if (!file) return file.failure();
    std::string bytes(file->size(), '\0');
    if (file->ReadAt(bytes.data(), bytes.size(), 0) != bytes.size()) {
        return base::Fail("cannot be read (it ended early)");
    }
    return bytes;
}

}  // namespace outside
