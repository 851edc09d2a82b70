// A play state saved in the middle of a replay and restored gives exactly the passes that followed
// the save: the same input, random numbers, clock and recording.
#include "platform/play_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/replay.h"
#include "platform/context.h"
#include "platform/input_map.h"
#include "platform/platform.h"

namespace {

struct PassSeen {
    uint32_t pad;
    int f2;
    int random;
    int32_t clock;
    bool operator==(const PassSeen&) const = default;
};

plat::Replay MadeUpRun() {
    plat::Replay replay;
    replay.seed = 4242;
    for (uint32_t step = 0; step < 200; ++step) {
        replay.steps.push_back({1 + step % 7, step * 5 % 32, false, step % 11 == 0});
    }
    return replay;
}

PassSeen Pass(int number) {
    const int32_t start = plat::MillisecondClock();
    plat::PumpMessages();
    PassSeen seen{plat::ReadPadState(0x1001), plat::KeyDown(plat::KeyF2),
                  plat::RandomInteger(1 + number % 50), plat::MillisecondClock()};
    plat::WaitUntilElapsed(start, number % 13 == 0 ? 33 : 16);
    return seen;
}

TEST(PlatformPlayState, RestoredMidReplayThePassesAfterTheSaveComeAgain) {
    std::unique_ptr<plat::Context> context = plat::MakeContext();
    plat::UseContext(context.get());
    plat::SelectBackend(plat::Backend::Headless);
    ASSERT_EQ(plat::InitPlatform(), 0);
    plat::SeedRandom(MadeUpRun().seed);
    plat::PlayReplay(MadeUpRun());
    plat::StartRecording(MadeUpRun().seed);
    for (int number = 0; number < 300; ++number) Pass(number);

    const plat::PlayState saved = plat::SavePlayState();
    std::vector<PassSeen> first;
    for (int number = 300; number < 700; ++number) first.push_back(Pass(number));
    const plat::Replay recordedFirst = plat::RecordedReplay();

    plat::RestorePlayState(saved);
    std::vector<PassSeen> again;
    for (int number = 300; number < 700; ++number) again.push_back(Pass(number));
    EXPECT_TRUE(again == first);
    EXPECT_EQ(plat::FormatReplay(plat::RecordedReplay()), plat::FormatReplay(recordedFirst));
    // Playing on past the save changed what the state saved holds: it is a value of its own.
    EXPECT_NE(plat::SavePlayState().clock, saved.clock);

    plat::EndPlatform();
    plat::UseContext(nullptr);
}

}  // namespace
