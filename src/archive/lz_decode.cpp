// One forward pass over the stream. Literal runs are found with memchr and copied whole, since
// most members are dominated by literals between escapes; references copy in chunks that double
// (the distance, then twice it, ...) so an overlapping copy repeats its pattern exactly as a
// byte-by-byte copy would.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies literals up to the next escape byte 16 at a time while both buffers have 16 bytes to
// spare, testing each block for the escape as it goes; the bytes copied past the escape are
// overwritten by what follows. Leaves `in` at the escape or where the spare room ran out.
inline void CopyLiteralBlocks(const uint8_t*& in, const uint8_t* end, uint8_t*& out,
                              const uint8_t* outEnd, uint8_t escape) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(escape));
    while (end - in >= 16 && outEnd - out >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        if (hits != 0) {
            const int at = __builtin_ctz(hits);
            in += at;
            out += at;
            return;
        }
        in += 16;
        out += 16;
    }
#else
    (void)in, (void)end, (void)out, (void)outEnd, (void)escape;
#endif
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
        CopyLiteralBlocks(in, end, out, outEnd, escape);
        if (in == end) break;
        if (*in != escape) {
            // Near the ends of the buffers: the run up to the escape, copied exactly.
            const void* found = std::memchr(in, escape, static_cast<size_t>(end - in));
            const uint8_t* runEnd = found ? static_cast<const uint8_t*>(found) : end;
            const size_t run = static_cast<size_t>(runEnd - in);
            if (run > static_cast<size_t>(outEnd - out)) return -1;
            std::memcpy(out, in, run);
            out += run;
            in = runEnd;
            if (in == end) break;
        }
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
