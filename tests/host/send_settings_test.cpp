// settings.txt's ghost lines: read back as written, a value out of range or misspelt ignored (the
// ghost then looks as a first race shows it), and a file that holds them still a settings file.
#include "host/send_settings.h"

#include <gtest/gtest.h>

TEST(SendSettings, TheGhostsLookIsReadBackAndBadValuesAreIgnored) {
    SendSettings chosen;
    chosen.server = "http://127.0.0.1:8080";
    chosen.name = "Ann";
    chosen.ghost = GhostLook{false, 35};
    const SendSettings read = ParseSendSettings(FormatSendSettings(chosen));
    EXPECT_EQ(read.server, chosen.server);
    EXPECT_EQ(read.name, chosen.name);
    EXPECT_EQ(read.ghost, chosen.ghost);
    // Untouched, no ghost lines are written at all.
    EXPECT_EQ(FormatSendSettings(SendSettings{}).find("ghost"), std::string::npos);

    struct Case {
        const char* text;
        GhostLook expected;
    };
    const Case cases[] = {
        {"ghost hidden\nghost-opacity 10\n", {false, 10}},
        {"ghost shown\r\nghost-opacity 100\r\n", {true, 100}},
        {"ghost-opacity 9\n", {}},
        {"ghost-opacity 101\n", {}},
        {"ghost-opacity 50%\n", {}},
        {"ghost-opacity \n", {}},
        {"ghost invisible\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSendSettings(c.text).ghost, c.expected) << c.text;
    }
    EXPECT_TRUE(SendSettingsKind.looksLike("# zq\nname Ann\nghost hidden\nghost-opacity 35\n"));
}
