#include "base/player_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(NameCheck, AcceptsPrintableUtf8UpTo24Characters) {
    for (const char* name : {"a", "Zq player", "<b>markup</b>", "名前は二十四文字まで", "é", "😀x",
                             "xxxxxxxxxxxxxxxxxxxxxxxx", "ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ"}) {
        EXPECT_TRUE(base::IsAcceptableName(name)) << name;
    }
}

TEST(NameCheck, RefusesEmptyLongControlsAndBrokenUtf8) {
    const std::string cases[] = {
        "",
        std::string(25, 'x'),
        "ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ",  // 25 characters in 50 bytes
        "tab\there",
        "nul" + std::string(1, '\0'),
        "del\x7f",
        "c1\xc2\x85",        // U+0085, a C1 control
        "\xc3",              // cut short
        "\x80x",             // a stray continuation byte
        "\xc0\xaf",          // an overlong '/'
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // past U+10FFFF
    };
    for (const std::string& name : cases) EXPECT_FALSE(base::IsAcceptableName(name)) << name;
}

}  // namespace

namespace {

TEST(NameCheck, TrimsSpacesAndRefusesWhatHidesOrTurnsText) {
    const struct {
        std::string given;
        std::optional<std::string> shown;
    } cases[] = {
        {" padded  ", "padded"},
        {"two words", "two words"},
        {" ", std::nullopt},
        {"   ", std::nullopt},
        {"a\u202Eevil", std::nullopt},  // right-to-left override
        {"\u200Fx", std::nullopt},      // right-to-left mark
        {"x\u2066y", std::nullopt},     // left-to-right isolate
        {"x\u061Cy", std::nullopt},     // Arabic letter mark
        {"zero\u200Bwidth", std::nullopt},
        {"join\u200Der", std::nullopt},
        {"\u2060word joiner", std::nullopt},
        {"bom\uFEFF", std::nullopt},
        {"\u0301accent first", std::nullopt},
        {"\u0301\u0302\u0303", std::nullopt},  // marks only
        {" \u0301", std::nullopt},             // a mark left first once trimmed
        {"e\u0301", "e\u0301"},                // a mark on its base
        {"\u05D0\u05D1", "\u05D0\u05D1"},      // right-to-left letters themselves are fine
        {std::string(24, 'x') + "   ", std::string(24, 'x')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::BoardName(c.given), c.shown) << c.given;
    }
}

}  // namespace
