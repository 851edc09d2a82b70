#include "core/input.h"

#include <gtest/gtest.h>

#include "base/replay.h"
#include "platform/platform.h"

namespace {

// Drives the real input path: a replay feeds the headless back end one snapshot per pass.
class InputTest : public ::testing::Test {
   protected:
    void SetUp() override {
        plat::SelectBackend(plat::Backend::Headless);
        ASSERT_EQ(plat::InitPlatform(), 0);
        Input() = {};
    }
    void TearDown() override { plat::EndPlatform(); }
    static void Feed(std::vector<uint32_t> masks) {
        plat::Replay replay;
        for (uint32_t m : masks) replay.steps.push_back({1, m, false, false});
        plat::PlayReplay(replay);
    }
    static void Pass() { plat::PumpMessages(); }
};

TEST_F(InputTest, PressedMeansDownNowAndNotAtThePreviousSample) {
    Feed({0x11, 0x11, 0x19, 0x08, 0x00, 0x09});
    struct Expect {
        uint32_t held, pressed;
    };
    // The first sample reports every held bit as pressed, since held starts at 0.
    const Expect expected[] = {{0x11, 0x11}, {0x11, 0}, {0x19, 0x08},
                               {0x08, 0},    {0, 0},    {0x09, 0x09}};
    for (const Expect& e : expected) {
        Pass();
        InputUpdate();
        EXPECT_EQ(Input().held, e.held);
        EXPECT_EQ(Input().pressed, e.pressed);
    }
    // After the replay there is no input.
    Pass();
    InputUpdate();
    EXPECT_EQ(Input().held, 0u);
}

TEST_F(InputTest, AKeyDownAndUpBetweenSamplesIsNeverSeen) {
    Feed({0x0, 0x10, 0x0, 0x0, 0x2, 0x2});
    Pass();
    InputUpdate();
    Pass();  // button 1 goes down and up while no scene samples
    Pass();
    Pass();
    InputUpdate();
    EXPECT_EQ(Input().pressed, 0u);
    Pass();  // left goes down during a gap and is still down at the next sample
    Pass();
    InputUpdate();
    EXPECT_EQ(Input().pressed, 0x2u);
}

}  // namespace
