// What every system's opener shares: the records, whole-file reads and the wording.
#include "outside/outside_file.h"

#include <utility>

namespace outside {

OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) CloseDescriptor(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
    }
    return *this;
}

OpenFile::~OpenFile() {
    if (descriptor_ >= 0) CloseDescriptor(descriptor_);
}

int OpenFile::Release() {
    return std::exchange(descriptor_, -1);
}

uint64_t OpenFile::ReadAt(void* buffer, uint64_t count, uint64_t offset) const {
    return descriptor_ < 0 ? 0 : ReadAtDescriptor(descriptor_, buffer, count, offset);
}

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

std::string TooLarge(uint64_t maxBytes) {
    constexpr uint64_t MiB = uint64_t{1} << 20;
    return maxBytes % MiB == 0 && maxBytes > 0
               ? "is larger than the " + std::to_string(maxBytes / MiB) + " MiB allowed"
               : "is larger than the " + std::to_string(maxBytes) + " bytes allowed";
}

}  // namespace outside
