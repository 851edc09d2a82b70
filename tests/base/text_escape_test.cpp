// Outside bytes made printable and valid: well-formed UTF-8 kept, everything else as \xNN.
#include "base/text_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEscape, InvalidUtf8BecomesEscapesAndValidTextStays) {
    const struct {
        std::string bytes, valid, quoted;
    } cases[] = {
        {"grp_t\\char.png", "grp_t\\char.png", "grp_t\\char.png"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
        {"\xFF\xFE", "\\xFF\\xFE", "\\xFF\\xFE"},
        {"a\xC3", "a\\xC3", "a\\xC3"},                           // cut short at the end
        {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},                // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xE2\x82"
         "x",
         "\\xE2\\x82x", "\\xE2\\x82x"},
        {"\x1B[2J\ttab\x7F", "\x1B[2J\ttab\x7F", "\\x1B[2J\\x09tab\\x7F"},
        {std::string("nul\0in", 6), std::string("nul\0in", 6), "nul\\x00in"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(plat::QuotedForMessage(c.bytes), c.quoted);
    }
}

TEST(TextEscape, LongWordsAreCutAfterTheirShownBytes) {
    EXPECT_EQ(plat::QuotedForMessage(std::string(40, 'x')), std::string(40, 'x'));
    EXPECT_EQ(plat::QuotedForMessage(std::string(10'000'000, '9')), std::string(40, '9') + "…");
    // A cut through a character leaves its first bytes escaped.
    EXPECT_EQ(plat::QuotedForMessage(std::string(39, 'x') + "\xC3\xA9"),
              std::string(39, 'x') + "\\xC3…");
    EXPECT_EQ(plat::QuotedForMessage("abcdef", 3), "abc…");
}

}  // namespace
