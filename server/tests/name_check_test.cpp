#include "name_check.h"

#include <gtest/gtest.h>

namespace {

TEST(NameCheck, AcceptsPrintableUtf8UpTo24Characters) {
    for (const char* name : {"a", "Zq player", "<b>markup</b>", "名前は二十四文字まで", "é", "😀x",
                             "xxxxxxxxxxxxxxxxxxxxxxxx", "ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ"}) {
        EXPECT_TRUE(scores::IsAcceptableName(name)) << name;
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
    for (const std::string& name : cases) EXPECT_FALSE(scores::IsAcceptableName(name)) << name;
}

}  // namespace
