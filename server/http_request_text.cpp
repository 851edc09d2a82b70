/*
 * Decodes the request parts the front parses itself. PercentDecode is shared by path, log and
 * query, differing only in whether '+' means a space and in what a malformed escape yields. The
 * path is refused on a bad escape or a control byte, while the log and query keep the text as
 * written. SingleRange and ClosesAfterAnswer read headers token by token, with spaces and tabs
 * trimmed by Trim.
 */
#include "http_request_text.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstdio>

namespace scores {
namespace {

// -1 marks a non-hex character; PercentDecode treats it as a malformed escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes; none when one is malformed.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else if (c != '%') {
            out.push_back(c);
        } else {
            // Both digits must lie inside the text: "%4" at the end, or "%G1", ends decoding with
            // none.
            const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) return std::nullopt;
            // For example, "a%2Fb" becomes "a/b"; i then skips the two digits already used.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
    return out;
}

bool IsControl(unsigned char c) {
    // Bytes from 0x80 up pass, so UTF-8 in a path survives.
    return c < 0x20 || c == 0x7f;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Digits only, no sign, at most 18 of them (so the value fits).
std::optional<uint64_t> Digits(std::string_view text) {
    // 18 digits is at most 999,999,999,999,999,999, below 2^64, so n * 10 + digit cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

}  // namespace

std::optional<std::string> DecodePath(std::string_view rawPath) {
    auto decoded = PercentDecode(rawPath, false);
    if (!decoded) return std::nullopt;
    for (char c : *decoded) {
        if (IsControl(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return decoded;
}

std::string DecodeForLog(std::string_view rawPath) {
    const auto decoded = PercentDecode(rawPath, false);
    return decoded ? *decoded : std::string(rawPath);
}

std::map<std::string, std::string> DecodeQuery(std::string_view rawQuery) {
    std::map<std::string, std::string> out;
    while (!rawQuery.empty()) {
        const size_t amp = rawQuery.find('&');
        const std::string_view pair = rawQuery.substr(0, amp);
        rawQuery = amp == std::string_view::npos ? std::string_view{} : rawQuery.substr(amp + 1);
        // Empty pairs from "a=1&&b=2" or a trailing '&' are skipped; a name with no '=' gets an
        // empty value.
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        const auto decodedName = PercentDecode(name, true);
        const auto decodedValue = PercentDecode(value, true);
        // emplace keeps an existing key, so with "a=1&a=2" the first value, "1", wins.
        out.emplace(decodedName ? *decodedName : std::string(name),
                    decodedValue ? *decodedValue : std::string(value));
    }
    return out;
}

std::optional<ByteRange> SingleRange(std::string_view header, uint64_t size) {
    header = Trim(header);
    constexpr std::string_view Unit = "bytes=";
    if (header.substr(0, Unit.size()) != Unit) return std::nullopt;
    const std::string_view spec = Trim(header.substr(Unit.size()));
    // A list such as "bytes=0-1,5-9" is refused outright rather than answered in part.
    if (spec.find(',') != std::string_view::npos) return std::nullopt;
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view firstText = Trim(spec.substr(0, dash));
    const std::string_view lastText = Trim(spec.substr(dash + 1));
    if (firstText.empty()) {
        // "bytes=-N": the last N bytes.
        const auto suffix = Digits(lastText);
        if (!suffix || *suffix == 0 || size == 0) return std::nullopt;
        // The suffix is capped at the body: with size 1000, "bytes=-200" gives first 800, length
        // 200, and "bytes=-5000" gives first 0, length 1000.
        const uint64_t length = *suffix < size ? *suffix : size;
        return ByteRange{size - length, length};
    }
    const auto first = Digits(firstText);
    // A start at or past the end cannot be served: with size 1000, "bytes=1000-" is none.
    if (!first || *first >= size) return std::nullopt;
    uint64_t last = size - 1;
    if (!lastText.empty()) {
        const auto asked = Digits(lastText);
        if (!asked || *asked < *first) return std::nullopt;
        // An end past the body is clipped: with size 1000, "bytes=10-5000" gives first 10, length
        // 990, and "bytes=990-" gives first 990, length 10.
        if (*asked < last) last = *asked;
    }
    return ByteRange{*first, last - *first + 1};
}

std::string ForwardedClient(const std::vector<std::string>& forwardedFor, const std::string& peer) {
    if (forwardedFor.empty()) return peer;
    const std::string_view header = forwardedFor.back();
    const size_t comma = header.rfind(',');
    const std::string last(
        Trim(comma == std::string_view::npos ? header : header.substr(comma + 1)));
    return IsAddress(last) ? last : peer;
}

std::string LogField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The space is escaped too, because a space separates log fields; the backslash is escaped
        // so that input holding a literal "\x41" cannot pass for an escape.
        if (byte <= 0x20 || byte >= 0x7f || c == '\\') {
            // Five bytes hold "\x", two hex digits and the terminating NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool ClosesAfterAnswer(const char* version, const char* connectionHeader) {
    // Tokens compare without regard to case, so "Close" and "KEEP-ALIVE" both count.
    const auto isToken = [](std::string_view token, std::string_view word) {
        return token.size() == word.size() &&
               strncasecmp(token.data(), word.data(), word.size()) == 0;
    };
    bool close = false;
    bool keepAlive = false;
    std::string_view rest = connectionHeader != nullptr ? connectionHeader : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view token = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const size_t first = token.find_first_not_of(" \t");
        token = first == std::string_view::npos ? std::string_view() : token.substr(first);
        // When the token is empty, find_last_not_of returns npos, npos + 1 wraps to 0, and the
        // token stays empty.
        token = token.substr(0, token.find_last_not_of(" \t") + 1);
        close = close || isToken(token, "close");
        keepAlive = keepAlive || isToken(token, "keep-alive");
    }
    // A missing version (null) counts as 1.1, so only "close" would close.
    const bool oldVersion = version != nullptr && std::string_view(version) == "HTTP/1.0";
    return close || (oldVersion && !keepAlive);
}

}  // namespace scores
