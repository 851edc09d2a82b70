/*
 * Wraps a stdio stream over a descriptor from the output opener. Open closes any earlier file
 * first, and the destructor closes too, so buffered text is written even when Close is never
 * called.
 */
#include "platform/line_file.h"

#include <cstdarg>

#include "outside/output_file.h"
#include "outside/outside_file.h"

namespace plat {

LineFile::~LineFile() {
    Close();
}

base::Result<void> LineFile::Open(const std::string& path) {
    Close();
    base::Result<int> descriptor = outside::OpenOutputStream(path);
    if (!descriptor) return descriptor.failure();
    file_ = fdopen(*descriptor, "wb");
    // No stream owns the descriptor yet, so it is closed here.
    if (file_ == nullptr) {
        outside::CloseDescriptor(*descriptor);
        return base::Fail("cannot be written");
    }
    return base::Ok();
}

void LineFile::Print(const char* format, ...) {
    if (!file_) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file_, format, arguments);
    va_end(arguments);
}

bool LineFile::Close() {
    if (!file_) return true;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

}  // namespace plat
