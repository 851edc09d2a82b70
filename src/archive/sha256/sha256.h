// SHA-256, from whichever library the target carries: OpenSSL's on the desktop (openssl.cpp),
// libmd's in the WebAssembly build (libmd.cpp), which has no room for a whole crypto library.
// The archive's CMake links one of the two.
#pragma once

#include <array>
#include <cstdint>
#include <string>

std::array<uint8_t, 32> Sha256(const std::string& bytes);
