#include "archive/archive_keys.h"

#include <cstring>
#include <mutex>

#include "archive/sha256/sha256.h"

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

}  // namespace

const Key12 FallbackKey12 = {0x6B, 0x1E, 0xD3, 0x58, 0x92, 0x0F,
                             0xC7, 0x3A, 0xE4, 0x81, 0x25, 0xBD};

Key12 ArchiveKey12(const std::string& keyString) {
    Key12 key{};
    for (size_t i = 0; i < key.size(); ++i) {
        const uint8_t b =
            keyString.empty() ? 0 : static_cast<uint8_t>(keyString[i % keyString.size()]);
        key[i] = Transform(b, Transforms[i]);
    }
    return key;
}

Key32 ArchiveKey32(const std::string& keyString) {
    // Every archive a process opens is opened under the same key string, and a process that plays
    // many games opens each archive again for each: the last key worked out is kept.
    struct LastKey {
        std::mutex lock;
        std::string keyString;
        Key32 key{};
        bool known = false;
    };
    static LastKey last;
    {
        const std::lock_guard<std::mutex> guard(last.lock);
        if (last.known && last.keyString == keyString) return last.key;
    }
    const Key32 key = Sha256(keyString);
    const std::lock_guard<std::mutex> guard(last.lock);
    last.keyString = keyString;
    last.key = key;
    last.known = true;
    return key;
}

Key32 FileKey32(const std::string& keyString, const std::vector<std::string>& namesInnermostFirst) {
    std::string message = keyString;
    for (const std::string& name : namesInnermostFirst) message += name;
    return Sha256(message);
}

void ArchiveXor(uint8_t* bytes, size_t count, const uint8_t* key, size_t keyLength,
                uint64_t position) {
    // The key from the run's first position, repeated over 96 bytes: a whole number of both key
    // lengths and of words, so every 96-byte block of the run takes the same mask and the inner
    // loop is plain word XORs.
    constexpr size_t Period = 96;
    uint64_t mask[Period / 8];
    uint8_t pattern[Period];
    const size_t start = static_cast<size_t>(position % keyLength);
    for (size_t i = 0; i < Period; ++i) pattern[i] = key[(start + i) % keyLength];
    std::memcpy(mask, pattern, Period);
    size_t i = 0;
    if (Period % keyLength == 0) {
        for (; i + Period <= count; i += Period) {
            uint64_t words[Period / 8];
            std::memcpy(words, bytes + i, Period);
            for (size_t w = 0; w < Period / 8; ++w) words[w] ^= mask[w];
            std::memcpy(bytes + i, words, Period);
        }
    }
    for (; i < count; ++i) bytes[i] ^= key[(start + i) % keyLength];
}
