// The open file record and what every system's opener shares: reads at an offset, the close, and
// the wording of a file over its ceiling. The openers (outside_file_*.cpp) build on this file, and
// the whole-file reads (outside_file.cpp) on them.
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "outside/outside_file.h"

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

std::string TooLarge(uint64_t maxBytes) {
    constexpr uint64_t MiB = uint64_t{1} << 20;
    return maxBytes % MiB == 0 && maxBytes > 0
               ? "is larger than the " + std::to_string(maxBytes / MiB) + " MiB allowed"
               : "is larger than the " + std::to_string(maxBytes) + " bytes allowed";
}

// Windows has pread and close too: the Windows build's posix_calls.h brings them.
uint64_t ReadAtDescriptor(int descriptor, void* buffer, uint64_t count, uint64_t offset) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(descriptor, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<uint64_t>(got);
    }
    return done;
}

void CloseDescriptor(int descriptor) {
    close(descriptor);
}

}  // namespace outside
