#include "base/text_escape.h"

#include <cstdint>

namespace plat {

namespace {

bool Continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence starting at `at`, or 0 when there is none there
// (overlong forms, surrogates and values past U+10FFFF are not well formed).
size_t SequenceLength(std::string_view s, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[at + i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - at < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!Continuation(byte(i))) return 0;
    }
    return length;
}

void AppendEscaped(uint8_t byte, std::string* out) {
    constexpr char Hex[] = "0123456789ABCDEF";
    *out += "\\x";
    *out += Hex[byte >> 4];
    *out += Hex[byte & 0xF];
}

bool IsControl(uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}

std::string Escape(std::string_view bytes, bool escapeControls) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t length = SequenceLength(bytes, i);
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (length == 0 || (escapeControls && IsControl(byte))) {
            AppendEscaped(byte, &out);
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
    return Escape(bytes, false);
}

std::string QuotedForMessage(std::string_view bytes, size_t maxBytes) {
    if (bytes.size() <= maxBytes) return Escape(bytes, true);
    // A cut through a multi-byte character leaves its first bytes escaped, which is still safe.
    return Escape(bytes.substr(0, maxBytes), true) + "…";
}

}  // namespace plat
