// One forward pass over the stream, in two loops. The bulk loop runs while both buffers have
// room to spare and moves whole 16-byte blocks, writing past the end of an element where the
// next element overwrites it; near the end of either buffer the careful loop takes over and moves
// exactly the bytes each element asks for, so nothing outside either buffer is touched.
//
// What bounds the bulk loop is the chain from one element to the next: the position of the next
// escape depends on the size of this element, which depends on its code byte. The loop therefore
// scans the 32 bytes from each escape while it decodes the code byte, and finds the next escape
// by shifting that scan past the element instead of scanning again. Reference fields are read with
// one load and masks, not a branch per field, and a match's first 64 bytes are copied whatever
// its length, since a mispredicted branch on the length costs more than the extra stores.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/lz_codec.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline void Copy16(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, 16);
}

// Copies `length` bytes from `distance` bytes back, exactly.
void CopyMatchExact(uint8_t* out, size_t distance, size_t length) {
    const uint8_t* from = out - distance;
    if (distance >= length) {
        std::memcpy(out, from, length);
        return;
    }
    // Overlapping: chunks that double (the distance, then twice it, ...) repeat the pattern
    // exactly as a byte-by-byte copy would.
    while (length > 0) {
        const size_t chunk = std::min(length, static_cast<size_t>(out - from));
        std::memcpy(out, from, chunk);
        out += chunk;
        length -= chunk;
    }
}

// Copies literals up to the next escape byte 16 at a time while both buffers have 16 bytes to
// spare; the bytes copied past the escape are overwritten by what follows. Leaves `in` at the
// escape or where the spare room ran out.
inline void CopyLiteralBlocks(const uint8_t*& in, const uint8_t* end, uint8_t*& out,
                              const uint8_t* outEnd, uint8_t escape) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(escape));
    while (end - in >= 16 && outEnd - out >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const unsigned hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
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

#if defined(__SSE2__)

// Stream bytes the bulk loop needs from an element's start: the 32 scanned, and 32 literals from
// up to 6 bytes further on.
constexpr size_t BulkInputSlack = 48;
// Output bytes it needs from an element's start: a match writes at least 32 (64 when it is 16 or
// more back) and up to 15 past its end, then 32 literals follow.
constexpr size_t BulkOutputSlack = 96;

// Bit i set where in[i] is the escape byte, for i below 32.
inline unsigned EscapesAhead(const uint8_t* in, __m128i wanted) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted))) |
           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted))) << 16;
}

// A match of `distance` below 16 repeats a pattern of that period. Its first 16 bytes are
// written from the source (8 bytes at a time when the period allows, else from the pattern
// widened in a register), then 16-byte blocks follow from a whole number of periods back, at
// least 16 bytes away. Writes at least 32 bytes and up to 15 past the end. (The register pattern
// assumes little-endian order, which every machine with the vector unit has.)
inline void CopyShortDistance(uint8_t* out, size_t distance, size_t length) {
    // The smallest multiple of each distance that is 16 or more.
    static constexpr uint8_t Span[16] = {0,  16, 16, 18, 16, 20, 18, 21,
                                         16, 18, 20, 22, 24, 26, 28, 30};
    const uint8_t* from = out - distance;
    if (distance >= 8) {
        std::memcpy(out, from, 8);
        std::memcpy(out + 8, from + 8, 8);
    } else {
        uint64_t pattern;
        std::memcpy(&pattern, from, 8);
        pattern &= (uint64_t{1} << (8 * distance)) - 1;
        for (size_t have = distance; have < 8; have *= 2) pattern |= pattern << (8 * have);
        const size_t step = 8 - 8 % distance;
        for (size_t n = 0; n < 16; n += step) std::memcpy(out + n, &pattern, 8);
    }
    const size_t span = Span[distance];
    Copy16(out + 16, out + 16 - span);
    for (size_t done = 32; done < length; done += 16) Copy16(out + done, out + done - span);
}

// Decodes while both buffers have their slack. Leaves `in` and `out` at the start of an element:
// one that needs the careful loop (near the end, or damaged), or where the slack ran out.
void DecodeBulk(const uint8_t*& inRef, const uint8_t* end, uint8_t*& outRef, uint8_t* destination,
                uint8_t* outEnd, uint8_t escape) {
    if (static_cast<size_t>(end - inRef) < BulkInputSlack ||
        static_cast<size_t>(outEnd - outRef) < BulkOutputSlack) {
        return;
    }
    const uint8_t* in = inRef;
    uint8_t* out = outRef;
    const uint8_t* const inLimit = end - BulkInputSlack;
    uint8_t* const outLimit = outEnd - BulkOutputSlack;
    // The distance field's mask by its width code; code 3 never occurs and is refused.
    static constexpr uint32_t WidthMask[4] = {0xFF, 0xFFFF, 0xFFFFFF, 0};
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(escape));
    for (;;) {
        // A literal run of any length, up to its escape, 32 bytes at a time.
        for (;;) {
            if (in > inLimit || out > outLimit) goto stop;
            const unsigned hits = EscapesAhead(in, wanted);
            Copy16(out, in);
            Copy16(out + 16, in + 16);
            if (hits != 0) {
                const unsigned at = static_cast<unsigned>(__builtin_ctz(hits));
                in += at;
                out += at;
                break;
            }
            in += 32;
            out += 32;
        }
        // Elements, each with the literals after it, while the next escape follows within the
        // 32 bytes scanned.
        for (;;) {
            if (in > inLimit || out > outLimit) goto stop;
            const unsigned escapes = EscapesAhead(in, wanted);
            const uint8_t code = in[1];
            unsigned size;
            if (code == escape) {
                *out++ = escape;
                size = 2;
            } else {
                const unsigned d = code - (code > escape ? 1u : 0u);
                // The extra length byte, when bit 2 says there is one, comes before the distance
                // field; one load covers both.
                const unsigned extra = (d >> 2) & 1;
                uint32_t fields = Load32(in + 2);
                const size_t length =
                    ((d >> 3) | (((fields & 0xFF) << 5) & (0u - extra))) + LzMinMatch;
                fields >>= 8 * extra;
                const unsigned widthCode = d & 3;
                const size_t distance = (fields & WidthMask[widthCode]) + 1;
                if (widthCode == 3 || distance > static_cast<size_t>(out - destination) ||
                    length > static_cast<size_t>(outLimit - out)) {
                    goto stop;
                }
                size = 3 + extra + widthCode;
                const uint8_t* from = out - distance;
                if (distance >= 16) {
                    // Each block's source ends before the block starts, so blocks in order give
                    // what a byte-by-byte copy gives even when the match overlaps itself.
                    Copy16(out, from);
                    Copy16(out + 16, from + 16);
                    Copy16(out + 32, from + 32);
                    Copy16(out + 48, from + 48);
                    for (size_t done = 64; done < length; done += 16) {
                        Copy16(out + done, from + done);
                    }
                } else {
                    CopyShortDistance(out, distance, length);
                }
                out += length;
            }
            const uint8_t* literals = in + size;
            Copy16(out, literals);
            Copy16(out + 16, literals + 16);
            const unsigned later = escapes >> size;
            if (later == 0) {
                // No escape in the rest of the scan: those bytes are all literals.
                in += 32;
                out += 32 - size;
                break;
            }
            const unsigned run = static_cast<unsigned>(__builtin_ctz(later));
            in = literals + run;
            out += run;
        }
    }
stop:
    inRef = in;
    outRef = out;
}

#else

void DecodeBulk(const uint8_t*&, const uint8_t*, uint8_t*&, uint8_t*, uint8_t*, uint8_t) {}

#endif

}  // namespace

int64_t LzDecode(const uint8_t* stream, size_t streamBytes, uint8_t* destination, size_t capacity) {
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

    DecodeBulk(in, end, out, destination, outEnd, escape);

    while (in < end) {
        CopyLiteralBlocks(in, end, out, outEnd, escape);
        if (in == end) break;
        if (*in != escape) {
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
        if (length > static_cast<size_t>(outEnd - out)) return -1;
        CopyMatchExact(out, distance, length);
        out += length;
    }
    return out == outEnd ? static_cast<int64_t>(plainLength) : -1;
}
