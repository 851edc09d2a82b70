/*
 * Hashes a string's bytes to a 32-byte SHA-256 digest through OpenSSL's one-shot EVP_Digest.
 */
#include <openssl/evp.h>

#include "archive/sha256/sha256.h"

std::array<uint8_t, 32> Sha256(const std::string& bytes) {
    std::array<uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}
