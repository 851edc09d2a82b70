// The keys that scramble an archive and the scrambling itself. Every stored byte is XORed with a
// key byte chosen by its position, so the same operation scrambles and unscrambles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Key12 = std::array<uint8_t, 12>;
using Key32 = std::array<uint8_t, 32>;

// The key string repeated to 12 bytes, then each position through its own fixed transformation.
Key12 ArchiveKey12(const std::string& keyString);
// For archives whose magic appears under neither key of the key string.
extern const Key12 FallbackKey12;
// SHA-256 of the key string: version 7's header and table block.
Key32 ArchiveKey32(const std::string& keyString);
// SHA-256 of the key string, then the member's search-form name, then the search-form names of
// its enclosing directories from the innermost outwards: version 7's member contents.
Key32 FileKey32(const std::string& keyString, const std::vector<std::string>& namesInnermostFirst);

// XORs byte i of the run with key[(position + i) mod length].
void ArchiveXor(uint8_t* bytes, size_t count, const uint8_t* key, size_t keyLength,
                uint64_t position);
