// Platform contexts on threads: each game is the game it would be alone, whatever runs beside it.
// Meant to be run under ThreadSanitizer too (make test-threads), where sharing anything a game
// changes is a reported race even when the numbers happen to agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/replay.h"
#include "platform/context.h"
#include "platform/input_map.h"
#include "platform/platform.h"
#include "platform/rules_only.h"

namespace {

namespace fs = std::filesystem;

plat::Replay RecordedRun(const std::string& name) {
    std::ifstream in(fs::path(ZQ_REPLAYS_DIR) / name);
    std::stringstream text;
    text << in.rdbuf();
    base::Result<plat::Replay> replay = plat::ParseReplay(text.str());
    EXPECT_TRUE(replay.ok()) << name;
    return replay ? *replay : plat::Replay{};
}

// What a game sees of the platform pass by pass: its input, a random number and the clock.
struct PassSeen {
    uint32_t pad;
    int escape;
    int random;
    int32_t clock;
    bool operator==(const PassSeen&) const = default;
};

// Plays the replay's input on the current context's headless back end, as the game's loop does.
std::vector<PassSeen> PlayInput(const plat::Replay& replay, int passes) {
    plat::SelectBackend(plat::Backend::Headless);
    EXPECT_EQ(plat::InitPlatform(), 0);
    plat::SeedRandom(replay.seed);
    plat::PlayReplay(replay);
    std::vector<PassSeen> seen;
    seen.reserve(passes);
    for (int pass = 0; pass < passes; ++pass) {
        const int32_t start = plat::MillisecondClock();
        plat::PumpMessages();
        seen.push_back({plat::ReadPadState(0x1001), plat::KeyDown(plat::KeyEscape),
                        plat::RandomInteger(999), plat::MillisecondClock()});
        // Some passes take longer than their 16 ms, as a stage load does.
        plat::WaitUntilElapsed(start, pass % 97 == 0 ? 40 : 16);
    }
    plat::EndPlatform();
    return seen;
}

std::vector<PassSeen> PlayInOwnContext(const plat::Replay& replay, int passes) {
    std::unique_ptr<plat::Context> context = plat::MakeContext();
    plat::UseContext(context.get());
    std::vector<PassSeen> seen = PlayInput(replay, passes);
    plat::UseContext(nullptr);
    return seen;
}

TEST(PlatformContexts, TwoGamesOnTwoThreadsSeeWhatEachSeesAlone) {
    const plat::Replay first = RecordedRun("full-1.txt");
    const plat::Replay second = RecordedRun("full-2.txt");
    ASSERT_NE(first.seed, second.seed);
    constexpr int Passes = 200000;
    const plat::Backend mainThreads = plat::CurrentBackend();
    const std::vector<PassSeen> firstAlone = PlayInOwnContext(first, Passes);
    const std::vector<PassSeen> secondAlone = PlayInOwnContext(second, Passes);
    ASSERT_NE(firstAlone, secondAlone);

    std::vector<PassSeen> firstBeside, secondBeside;
    std::thread one([&] { firstBeside = PlayInOwnContext(first, Passes); });
    std::thread two([&] { secondBeside = PlayInOwnContext(second, Passes); });
    one.join();
    two.join();
    EXPECT_TRUE(firstBeside == firstAlone);
    EXPECT_TRUE(secondBeside == secondAlone);
    // The thread that never chose a context is on the default one, which the games left alone.
    EXPECT_EQ(plat::CurrentBackend(), mainThreads);
}

TEST(PlatformContexts, ASwitchOfContextCarriesItsInputGeneratorAndDrawingSwitch) {
    const plat::Replay run = RecordedRun("full-2.txt");
    const std::vector<PassSeen> alone = PlayInOwnContext(run, 3000);

    // A windowed game and a rules-only one beside it on the same thread, a pass of each in turn.
    std::unique_ptr<plat::Context> player = plat::MakeContext();
    std::unique_ptr<plat::Context> ghost = plat::MakeContext();
    plat::UseContext(ghost.get());
    plat::SelectBackend(plat::Backend::RulesOnly);
    ASSERT_EQ(plat::InitPlatform(), 0);
    plat::SeedRandom(run.seed);
    plat::PlayReplay(run);
    plat::UseContext(player.get());
    plat::SelectBackend(plat::Backend::Headless);
    ASSERT_EQ(plat::InitPlatform(), 0);
    plat::SeedRandom(12345);
    std::vector<PassSeen> ghostSeen;
    for (int pass = 0; pass < 3000; ++pass) {
        plat::UseContext(player.get());
        plat::PumpMessages();
        plat::RandomInteger(999);
        EXPECT_FALSE(plat::RulesOnly());
        plat::UseContext(ghost.get());
        EXPECT_TRUE(plat::RulesOnly());
        const int32_t start = plat::MillisecondClock();
        plat::PumpMessages();
        ghostSeen.push_back({plat::ReadPadState(0x1001), plat::KeyDown(plat::KeyEscape),
                             plat::RandomInteger(999), plat::MillisecondClock()});
        plat::WaitUntilElapsed(start, pass % 97 == 0 ? 40 : 16);
    }
    plat::EndPlatform();
    plat::UseContext(player.get());
    plat::EndPlatform();
    plat::UseContext(nullptr);
    EXPECT_TRUE(ghostSeen == alone);
    EXPECT_FALSE(plat::RulesOnly());
}

}  // namespace
