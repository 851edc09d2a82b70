#include "base/player_name.h"

#include <cstdint>
#include <initializer_list>

namespace base {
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

struct Range {
    int32_t first;
    int32_t last;
};

bool InAny(int32_t cp, std::initializer_list<Range> ranges) {
    for (const Range& r : ranges) {
        if (cp >= r.first && cp <= r.last) return true;
    }
    return false;
}

// Marks that change how text runs: left-to-right and right-to-left marks, embeddings,
// overrides and isolates, the Arabic letter mark.
bool IsBidiControl(int32_t cp) {
    return InAny(cp, {{0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}, {0x061C, 0x061C}});
}

// Characters that take no room: a name with one looks like another name without it.
bool IsZeroWidth(int32_t cp) {
    return InAny(cp, {{0x200B, 0x200D}, {0x2060, 0x2060}, {0xFEFF, 0xFEFF}});
}

// The combining marks of the blocks that hold nothing else (diacritics for Latin, Greek and
// Cyrillic, Hebrew points, Arabic harakat, symbols' marks, half marks, kana voicing): enough to
// keep a name from starting on a mark, which would pile onto whatever is drawn before it.
bool IsCombiningMark(int32_t cp) {
    return InAny(cp, {{0x0300, 0x036F},
                      {0x0483, 0x0489},
                      {0x0591, 0x05BD},
                      {0x05BF, 0x05BF},
                      {0x05C1, 0x05C2},
                      {0x05C4, 0x05C5},
                      {0x05C7, 0x05C7},
                      {0x0610, 0x061A},
                      {0x064B, 0x065F},
                      {0x0670, 0x0670},
                      {0x1AB0, 0x1AFF},
                      {0x1DC0, 0x1DFF},
                      {0x20D0, 0x20FF},
                      {0x3099, 0x309A},
                      {0xFE20, 0xFE2F}});
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> BoardName(std::string_view name) {
    const std::string_view trimmed = TrimSpaces(name);
    int characters = 0;
    for (size_t at = 0; at < trimmed.size();) {
        const int32_t cp = NextCodePoint(trimmed, &at);
        if (cp < 0 || IsControl(cp) || IsBidiControl(cp) || IsZeroWidth(cp)) return std::nullopt;
        if (characters == 0 && IsCombiningMark(cp)) return std::nullopt;
        if (++characters > MaxNameCharacters) return std::nullopt;
    }
    if (characters == 0) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace base
