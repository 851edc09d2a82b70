// The LZ decoder on arbitrary bytes, with an output buffer of exactly the size the stream
// claims (when that is modest): refused or decoded, never a byte read or written outside. The
// same bytes then go through the encoder and must decode back to themselves.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/lz_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream(data, data + size);
    const int64_t claimed = LzDecode(stream.data(), stream.size(), nullptr, 0);
    if (claimed >= 0 && claimed <= (1 << 20)) {
        std::vector<uint8_t> out(static_cast<size_t>(claimed));
        const int64_t decoded = LzDecode(stream.data(), stream.size(), out.data(), out.size());
        if (decoded != -1 && decoded != claimed) std::abort();
    }

    const std::vector<uint8_t> encoded = LzEncode(data, size);
    std::vector<uint8_t> back(size);
    if (LzDecode(encoded.data(), encoded.size(), back.data(), back.size()) !=
            static_cast<int64_t>(size) ||
        (size > 0 && std::memcmp(back.data(), data, size) != 0)) {
        std::abort();
    }
    return 0;
}
