#include "name_check.h"

#include <cstdint>

namespace scores {
namespace {

// The code point starting at text[*at], advancing *at; -1 for anything not well-formed UTF-8
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
int32_t NextCodePoint(std::string_view text, size_t* at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(*at);
    int extra = 0;
    int32_t cp = 0;
    int32_t smallest = 0;
    if (lead < 0x80) {
        ++*at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, smallest = 0x10000;
    } else {
        return -1;
    }
    if (*at + extra >= text.size()) return -1;
    for (int i = 1; i <= extra; ++i) {
        const uint8_t next = byte(*at + i);
        if ((next & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (next & 0x3F);
    }
    *at += extra + 1;
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

bool IsControl(int32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

bool IsAcceptableName(std::string_view name) {
    int characters = 0;
    for (size_t at = 0; at < name.size();) {
        const int32_t cp = NextCodePoint(name, &at);
        if (cp < 0 || IsControl(cp) || ++characters > MaxNameCharacters) return false;
    }
    return characters > 0;
}

}  // namespace scores
