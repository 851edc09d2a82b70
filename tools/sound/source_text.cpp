/*
 * Turns source text into numbered lines of words, and gives the parsers shared checks that report
 * faults with the path and line. SplitSource runs first; ReadNumber, ExpectWords and IsName then
 * check words taken from those lines. ReadNumber and ExpectWords report through Fail, so their
 * messages always begin "path:line: ".
 */
#include "source_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "source.h"

namespace sound {

std::vector<SourceLine> SplitSource(std::string_view text) {
    std::vector<SourceLine> lines;
    int number = 0;
    size_t at = 0;
    // The <= counts a last line that has no trailing newline. A text ending in '\n' gives one more
    // empty line, which is dropped below, and an empty text gives no lines.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(at, end - at);
        // Blank and comment-only lines are numbered too, though they are not kept, so messages
        // name the line the author sees.
        ++number;
        SourceLine line;
        line.number = number;
        size_t i = 0;
        while (i < raw.size()) {
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\r')) ++i;
            if (i >= raw.size() || raw[i] == '#') break;
            size_t start = i;
            while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r') ++i;
            line.words.emplace_back(raw.substr(start, i - start));
        }
        if (!line.words.empty()) lines.push_back(std::move(line));
        // When end is text.size(), this puts at past the end and stops the loop.
        at = end + 1;
    }
    return lines;
}

void Fail(const std::string& path, int line, const std::string& message) {
    throw SourceError(path + ":" + std::to_string(line) + ": " + message);
}

double ReadNumber(const std::string& path, int line, const std::string& word, const char* what,
                  double low, double high) {
    double value = 0;
    const char* first = word.data();
    const char* last = first + word.size();
    // from_chars refuses a leading '+', which reads naturally in a transposition or a pan.
    if (first != last && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, value);
    // The end check rejects trailing text such as "1.5x"; isfinite rejects the "inf" and "nan"
    // that from_chars accepts.
    if (error != std::errc() || end != last || !std::isfinite(value)) {
        Fail(path, line, std::string("bad ") + what + " '" + word + "'");
    }
    // Both bounds are inclusive. For example, "1.5" against [0.01, 0.99] fails as "duty '1.5' out
    // of range (from 0.01 to 0.99)", because %g prints the bounds without trailing zeros.
    if (value < low || value > high) {
        char range[96];
        std::snprintf(range, sizeof range, " (from %g to %g)", low, high);
        Fail(path, line, std::string(what) + " '" + word + "' out of range" + range);
    }
    return value;
}

void ExpectWords(const std::string& path, const SourceLine& line, size_t count, const char* usage) {
    if (line.words.size() != count) Fail(path, line.number, std::string("expected: ") + usage);
}

}  // namespace sound

namespace sound {

bool IsName(const std::string& word) {
    // Only ASCII letters, digits and '_' pass, so "a-b" fails while a word starting with a digit,
    // such as "4x", passes.
    if (word.empty()) return false;
    for (char c : word) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace sound
