// One forward pass over the stream. Literal runs are found with memchr and copied whole, since
// most members are dominated by literals between escapes; references copy in chunks that double
// (the distance, then twice it, ...) so an overlapping copy repeats its pattern exactly as a
// byte-by-byte copy would.
#include <algorithm>
#include <cstring>

#include "archive/lz_codec.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copies `length` bytes from `distance` bytes back. The caller has checked both bounds.
inline void CopyMatch(uint8_t* out, size_t distance, size_t length, size_t slack) {
    const uint8_t* from = out - distance;
    // Short references far enough back: two fixed 16-byte moves are cheaper than memcpy's
    // dispatch, and `slack` says the overshoot still lands inside the destination.
    if (distance >= 16 && length <= 32 && slack >= 32) {
        std::memcpy(out, from, 16);
        std::memcpy(out + 16, from + 16, 16);
        return;
    }
    if (distance >= length) {
        std::memcpy(out, from, length);
        return;
    }
    while (length > 0) {
        const size_t chunk = std::min(length, static_cast<size_t>(out - from));
        std::memcpy(out, from, chunk);
        out += chunk;
        length -= chunk;
    }
}

}  // namespace

int64_t LzDecode(const uint8_t* stream, size_t streamBytes, uint8_t* destination,
                 size_t capacity) {
    if (stream == nullptr || streamBytes < LzHeaderSize) return -1;
    const uint32_t plainLength = Load32(stream);
    const uint32_t streamLength = Load32(stream + 4);
    if (streamLength != streamBytes) return -1;
    if (destination == nullptr) return plainLength;
    if (plainLength > capacity) return -1;

    const uint8_t escape = stream[8];
    const uint8_t* in = stream + LzHeaderSize;
    const uint8_t* const end = stream + streamLength;
    uint8_t* out = destination;
    uint8_t* const outEnd = destination + plainLength;

    while (in < end) {
        const void* found = std::memchr(in, escape, static_cast<size_t>(end - in));
        const uint8_t* runEnd = found ? static_cast<const uint8_t*>(found) : end;
        const size_t run = static_cast<size_t>(runEnd - in);
        if (run > static_cast<size_t>(outEnd - out)) return -1;
        std::memcpy(out, in, run);
        out += run;
        in = runEnd;
        if (in == end) break;

        if (end - in < 2) return -1;
        const uint8_t code = in[1];
        in += 2;
        if (code == escape) {
            if (out == outEnd) return -1;
            *out++ = escape;
            continue;
        }
        const unsigned d = code > escape ? code - 1u : code;
        size_t length = d >> 3;
        if (d & 4) {
            if (in == end) return -1;
            length |= size_t{*in++} << 5;
        }
        length += LzMinMatch;
        const unsigned width = (d & 3) + 1;
        if (width == 4 || static_cast<size_t>(end - in) < width) return -1;
        size_t distance = in[0];
        if (width >= 2) distance |= size_t{in[1]} << 8;
        if (width == 3) distance |= size_t{in[2]} << 16;
        distance += 1;
        in += width;
        if (distance > static_cast<size_t>(out - destination)) return -1;
        const size_t room = static_cast<size_t>(outEnd - out);
        if (length > room) return -1;
        CopyMatch(out, distance, length, room);
        out += length;
    }
    return out == outEnd ? static_cast<int64_t>(plainLength) : -1;
}
