// The real back end without a display: SDL's dummy video driver, and a virtual controller plugged
// in while the game runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/input_map.h"
#include "platform/platform.h"

namespace {

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        plat::SelectBackend(plat::Backend::Sdl);
        plat::SetWindowMode(1);
        plat::SetScreenMode(640, 480, 32, 60);
        plat::SetWindowCaption("Zq. test");
        ASSERT_EQ(plat::InitPlatform(), 0) << SDL_GetError();
    }
    void TearDown() override {
        plat::EndPlatform();
        plat::SelectBackend(plat::Backend::Headless);
    }
};

TEST_F(SdlBackendTest, PresentsTheSurfaceAndKeepsThePace) {
    plat::SetDrawableImageCreation(1);
    const int surface = plat::MakeOffscreenSurface(320, 240, 0);
    plat::SetDrawableImageCreation(0);
    ASSERT_GE(surface, 0);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(plat::PumpMessages(), 0);
        const int32_t start = plat::MillisecondClock();
        plat::SetDrawTarget(surface);
        plat::ClearDrawTarget();
        plat::DrawBox(10, 10, 50, 50, plat::MakeColour(255, 0, 0), 1);
        plat::SetDrawTarget(plat::BackBuffer);
        plat::DrawImageStretched(0, 0, 640, 480, surface, 0);
        plat::PresentFrame();
        plat::WaitUntilElapsed(start, 16);
        EXPECT_GE(plat::ClockElapsed(plat::MillisecondClock(), start), 16);
    }
}

TEST_F(SdlBackendTest, AControllerPluggedInWhileRunningSteersAndPresses) {
    plat::PumpMessages();
    EXPECT_EQ(plat::ReadPadState(0x1001), 0u);

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    plat::PumpMessages();  // the device-added message opens it

    SDL_Joystick* joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks() && !joystick; ++i) {
        if (SDL_JoystickIsVirtual(i)) joystick = SDL_JoystickOpen(i);
    }
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 30000);
    plat::PumpMessages();
    EXPECT_EQ(plat::ReadPadState(0x1001), plat::PadButton1 | plat::PadLeft | plat::PadDown);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 1000);  // inside the dead zone
    plat::PumpMessages();
    EXPECT_EQ(plat::ReadPadState(0x1001), 0u);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    plat::PumpMessages();
    EXPECT_EQ(plat::ReadPadState(0x1001), 0u);
}

}  // namespace
