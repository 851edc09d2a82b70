// Internal to the compositor: the blend arithmetic, written once and used by every drawing
// operation, and the row loops built on it. Pixels are 0xAARRGGBB; every division by 255 rounds
// to nearest. Two channels are worked at a time in the 16-bit lanes of a 32-bit word (red and
// blue, alpha and green): each lane's intermediate stays below 65536, so lanes never carry into
// each other and the result equals the channel-by-channel formula exactly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::detail {

constexpr uint32_t kLaneMask = 0x00FF00FFu;
constexpr uint32_t kOpaque = 0xFF000000u;

// round(n / 255) for 0 <= n <= 65279.
inline uint32_t Div255(uint32_t n) {
    n += 128;
    return (n + (n >> 8)) >> 8;
}
inline uint32_t Mul255(uint32_t x, uint32_t y) {
    return Div255(x * y);
}

// Div255 in both lanes of a lane pair.
inline uint32_t Div255Lanes(uint32_t n) {
    n += 0x00800080u;
    return ((n + ((n >> 8) & kLaneMask)) >> 8) & kLaneMask;
}

// d + (c - d) * w / 255 per channel, written as round((d * (255 - w) + c * w) / 255), which is
// the same number and never negative. The result is opaque.
inline uint32_t LerpPixel(uint32_t d, uint32_t c, uint32_t w) {
    const uint32_t k = 255 - w;
    const uint32_t rb = Div255Lanes((d & kLaneMask) * k + (c & kLaneMask) * w);
    const uint32_t g = Div255Lanes(((d >> 8) & 0xFF) * k + ((c >> 8) & 0xFF) * w);
    return kOpaque | rb | g << 8;
}

// min(255, d + c * w / 255) per channel. The result is opaque.
inline uint32_t AddPixel(uint32_t d, uint32_t c, uint32_t w) {
    uint32_t rb = (d & kLaneMask) + Div255Lanes((c & kLaneMask) * w);
    rb |= ((rb & 0x01000100u) - ((rb >> 8) & 0x00010001u));  // a lane past 255 becomes 0x1FF
    const uint32_t g = std::min<uint32_t>(255, ((d >> 8) & 0xFF) + Mul255((c >> 8) & 0xFF, w));
    return kOpaque | (rb & kLaneMask) | g << 8;
}

enum class RowKind {
    Nothing,     // the mode leaves the destination as it is
    Copy,        // source pixels as they are (all opaque)
    CopyOpaque,  // source pixels with their alpha forced to 255
    Keyed,       // colour key, opaque source
    KeyedAlpha,  // colour key and the source's alpha, no mode or brightness
    Blend,       // everything else, pixel by pixel
};

inline bool IsPlainCopy(RowKind kind) {
    return kind == RowKind::Copy || kind == RowKind::CopyOpaque;
}

struct PixelOp {
    RowKind kind = RowKind::Blend;
    int mode = 0;  // BlendNone, BlendAlpha, BlendAdd
    uint32_t strength = 255;
    uint32_t brightRed = 255, brightGreen = 255, brightBlue = 255;
    uint32_t colourKey = 0;
    bool transparent = false;
};

// Picks the fastest loop that gives the same pixels as the general one.
inline void ChooseRowKind(PixelOp* op, bool sourceHasAlpha) {
    constexpr int kAlpha = 1, kAdd = 2;
    const bool fullBright = op->brightRed == 255 && op->brightGreen == 255 && op->brightBlue == 255;
    if ((op->mode == kAlpha || op->mode == kAdd) && op->strength == 0) {
        op->kind = RowKind::Nothing;
    } else if (!fullBright || op->mode == kAdd || (op->mode == kAlpha && op->strength != 255)) {
        op->kind = RowKind::Blend;  // alpha at full strength weighs like no blending at all
    } else if (op->transparent) {
        op->kind = sourceHasAlpha ? RowKind::KeyedAlpha : RowKind::Keyed;
    } else {
        op->kind = sourceHasAlpha ? RowKind::CopyOpaque : RowKind::Copy;
    }
}

inline uint32_t Brighten(uint32_t c, const PixelOp& op) {
    return Mul255((c >> 16) & 0xFF, op.brightRed) << 16 |
           Mul255((c >> 8) & 0xFF, op.brightGreen) << 8 | Mul255(c & 0xFF, op.brightBlue);
}

// The general rule for one source pixel p over destination d.
inline uint32_t BlendOne(uint32_t d, uint32_t p, const PixelOp& op) {
    uint32_t a = 255;
    if (op.transparent) {
        a = p >> 24;
        if ((p & 0xFFFFFF) == op.colourKey || a == 0) return d;
    }
    const uint32_t c = Brighten(p, op);
    constexpr int kAlpha = 1, kAdd = 2;
    if (op.mode == kAdd) return AddPixel(d, c, Mul255(op.strength, a));
    return LerpPixel(d, c, op.mode == kAlpha ? Mul255(op.strength, a) : a);
}

// The loops the game spends most of its time in, four pixels at a time where SSE2 is there;
// each gives exactly what its plain loop gives.
inline void FillPixels(uint32_t* d, size_t n, uint32_t colour) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), c);
    }
#endif
    for (; i < n; ++i) d[i] = colour;
}

inline void KeyedCopy(uint32_t* d, const uint32_t* s, int n, uint32_t key) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(p, rgb), k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(skip, q), _mm_andnot_si128(skip, p)));
    }
#endif
    for (; i < n; ++i) d[i] = (s[i] & 0xFFFFFF) == key ? d[i] : s[i];
}

inline void OpaqueCopy(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(p, opaque));
    }
#endif
    for (; i < n; ++i) d[i] = s[i] | kOpaque;
}

// Sources of a row: the i-th pixel drawn comes from source[i].
struct ForwardSource {
    const uint32_t* p;
    uint32_t operator[](int i) const { return p[i]; }
};
struct ReversedSource {
    const uint32_t* p;
    uint32_t operator[](int i) const { return *(p - i); }
};
struct MappedSource {
    const uint32_t* row;
    const int* map;
    uint32_t operator[](int i) const { return row[map[i]]; }
};

template <typename Source>
void DrawRow(uint32_t* d, Source s, int n, const PixelOp& op) {
    switch (op.kind) {
        case RowKind::Nothing:
            return;
        case RowKind::Copy:
            if constexpr (std::is_same_v<Source, ForwardSource>) {
                std::memcpy(d, s.p, static_cast<size_t>(n) * 4);
            } else {
                for (int i = 0; i < n; ++i) d[i] = s[i];
            }
            return;
        case RowKind::CopyOpaque:
            if constexpr (std::is_same_v<Source, ForwardSource>) {
                OpaqueCopy(d, s.p, n);
            } else {
                for (int i = 0; i < n; ++i) d[i] = s[i] | kOpaque;
            }
            return;
        case RowKind::Keyed: {
            if constexpr (std::is_same_v<Source, ForwardSource>) {
                KeyedCopy(d, s.p, n, op.colourKey);
                return;
            }
            const uint32_t key = op.colourKey;
            for (int i = 0; i < n; ++i) {
                const uint32_t p = s[i];
                d[i] = (p & 0xFFFFFF) == key ? d[i] : p;
            }
            return;
        }
        case RowKind::KeyedAlpha:
            for (int i = 0; i < n; ++i) {
                const uint32_t p = s[i];
                const uint32_t a = p >> 24;
                if ((p & 0xFFFFFF) == op.colourKey || a == 0) continue;
                d[i] = a == 255 ? p : LerpPixel(d[i], p, a);
            }
            return;
        case RowKind::Blend:
            for (int i = 0; i < n; ++i) d[i] = BlendOne(d[i], s[i], op);
            return;
    }
}

// Boxes: one colour, a = 255, so each mode reduces to a fill, a fixed-weight mix or a fixed add.
enum class BoxKind { Nothing, Fill, Lerp, Add };

struct BoxOp {
    BoxKind kind = BoxKind::Nothing;
    uint32_t colour = 0;  // after brightness
    uint32_t weight = 0;  // Lerp: the colour's weight; Add: the weight of what is added
};

inline BoxOp MakeBoxOp(uint32_t colour, int mode, uint32_t strength, uint32_t red, uint32_t green,
                       uint32_t blue) {
    PixelOp bright;
    bright.brightRed = red;
    bright.brightGreen = green;
    bright.brightBlue = blue;
    BoxOp op;
    op.colour = kOpaque | Brighten(colour, bright);
    constexpr int kAlpha = 1, kAdd = 2;
    if (mode == kAdd) {
        op.kind = strength == 0 ? BoxKind::Nothing : BoxKind::Add;
    } else if (mode == kAlpha && strength != 255) {
        op.kind = strength == 0 ? BoxKind::Nothing : BoxKind::Lerp;
    } else {
        op.kind = BoxKind::Fill;
    }
    op.weight = strength;
    return op;
}

// LerpPixel with a fixed colour and weight, four pixels at a time where SSE2 is there: the same
// lane arithmetic in 16-bit lanes.
inline void LerpRow(uint32_t* d, int n, uint32_t colour, uint32_t w) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - w));
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i add = _mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(static_cast<short>(w))),
                                      _mm_set1_epi16(128));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    auto lerp8 = [&](__m128i v) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, keep), add);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = lerp8(_mm_unpacklo_epi8(px, zero));
        const __m128i hi = lerp8(_mm_unpackhi_epi8(px, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < n; ++i) d[i] = LerpPixel(d[i], colour, w);
}

inline void BoxRow(uint32_t* d, int n, const BoxOp& op) {
    switch (op.kind) {
        case BoxKind::Nothing:
            return;
        case BoxKind::Fill:
            FillPixels(d, static_cast<size_t>(n), op.colour);
            return;
        case BoxKind::Lerp:
            LerpRow(d, n, op.colour, op.weight);
            return;
        case BoxKind::Add:
            for (int i = 0; i < n; ++i) d[i] = AddPixel(d[i], op.colour, op.weight);
            return;
    }
}

}  // namespace plat::detail
