#include "archive/archive_keys.h"

#include <openssl/evp.h>

#include <cstring>

namespace {

// One position's transformation, applied in this order: inversion, nibble swap, left rotation,
// XOR. Every position differs from its neighbours in at least two of the four, so a key string
// that repeats every few characters still gives twelve unrelated-looking bytes.
struct ByteTransform {
    bool invert;
    bool swapNibbles;
    int rotate;
    uint8_t mask;
};

constexpr ByteTransform Transforms[12] = {
    {true, false, 3, 0xA5},  {false, true, 1, 0x3C},  {true, true, 0, 0x5E},
    {false, false, 5, 0xC3}, {true, false, 2, 0x17},  {false, true, 7, 0x8B},
    {false, false, 4, 0x62}, {true, true, 6, 0xD9},   {false, true, 3, 0x2F},
    {true, false, 1, 0x74},  {false, false, 6, 0xB0}, {true, true, 2, 0x4D},
};

uint8_t Transform(uint8_t b, const ByteTransform& t) {
    if (t.invert) b = static_cast<uint8_t>(~b);
    if (t.swapNibbles) b = static_cast<uint8_t>(b << 4 | b >> 4);
    if (t.rotate != 0) b = static_cast<uint8_t>(b << t.rotate | b >> (8 - t.rotate));
    return static_cast<uint8_t>(b ^ t.mask);
}

Key32 Sha256(const std::string& bytes) {
    Key32 digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace

const Key12 FallbackKey12 = {0x6B, 0x1E, 0xD3, 0x58, 0x92, 0x0F,
                             0xC7, 0x3A, 0xE4, 0x81, 0x25, 0xBD};

Key12 ArchiveKey12(const std::string& keyString) {
    Key12 key{};
    for (size_t i = 0; i < key.size(); ++i) {
        const uint8_t b = keyString.empty() ? 0 : static_cast<uint8_t>(keyString[i % keyString.size()]);
        key[i] = Transform(b, Transforms[i]);
    }
    return key;
}

Key32 ArchiveKey32(const std::string& keyString) { return Sha256(keyString); }

Key32 FileKey32(const std::string& keyString, const std::vector<std::string>& namesInnermostFirst) {
    std::string message = keyString;
    for (const std::string& name : namesInnermostFirst) message += name;
    return Sha256(message);
}

void ArchiveXor(uint8_t* bytes, size_t count, const uint8_t* key, size_t keyLength,
                uint64_t position) {
    // The key laid out twice over plus a word, so any 8 consecutive key bytes from any start
    // within one period can be loaded as a single word.
    uint8_t spread[2 * 32 + 8];
    const size_t spreadLength = 2 * keyLength + 8;
    for (size_t i = 0; i < spreadLength; ++i) spread[i] = key[i % keyLength];
    size_t at = static_cast<size_t>(position % keyLength);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word, mask;
        std::memcpy(&word, bytes + i, 8);
        std::memcpy(&mask, spread + at, 8);
        word ^= mask;
        std::memcpy(bytes + i, &word, 8);
        at = (at + 8) % keyLength;
    }
    for (; i < count; ++i) {
        bytes[i] ^= spread[at];
        at = (at + 1) % keyLength;
    }
}
