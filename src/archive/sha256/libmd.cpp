/*
 * Hashes a string's bytes to a 32-byte SHA-256 digest with libmd: init, one update over all bytes,
 * final.
 */
#include <sha2.h>

#include "archive/sha256/sha256.h"

std::array<uint8_t, 32> Sha256(const std::string& bytes) {
    std::array<uint8_t, 32> digest{};
    SHA2_CTX context;
    SHA256Init(&context);
    SHA256Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    SHA256Final(digest.data(), &context);
    return digest;
}
