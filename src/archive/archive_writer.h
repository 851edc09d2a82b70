// Making archives: a set of files under relative paths becomes one archive file of a chosen
// version, each member compressed when that makes it smaller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveInput {
    std::string path;  // UTF-8, '/'-separated, relative
    std::vector<uint8_t> data;
};

struct ArchiveWriteOptions {
    int version = 7;
    std::string keyString;
    bool store = false;        // no member compressed
    bool fallbackKey = false;  // scramble with the fallback key (versions 1 to 6)
    uint32_t codePage = 0;     // 0: 932 below version 4 (which has no choice), else 65001
};

// The archive's bytes. False, with a one-line reason, for an unusable path, two members of one
// path, a name the code page cannot hold, or sizes the version cannot record.
bool ArchiveWrite(const std::vector<ArchiveInput>& files, const ArchiveWriteOptions& options,
                  std::vector<uint8_t>* out, std::string* error);
