// The real back end without a display: SDL's dummy video driver, and a virtual controller plugged
// in while the game runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/input_map.h"
#include "platform/platform.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

// The player's own folder for a test: a fresh XDG_DATA_HOME, removed afterwards.
class PlayerFolder {
   public:
    // mkdtemp fills in the pattern inside the string's own buffer. XDG_DATA_HOME then points the
    // player's zq folder into that temporary directory.
    PlayerFolder() {
        std::string pattern = (fs::temp_directory_path() / "zq-xdg-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        setenv("XDG_DATA_HOME", path_.c_str(), 1);
    }
    // Unsets the variable first. The error_code overload of remove_all keeps a removal failure
    // from throwing out of the destructor.
    ~PlayerFolder() {
        unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path zq() const { return fs::path(path_) / "zq"; }

   private:
    std::string path_;
};

class SdlBackendTest : public ::testing::Test {
   protected:
    // The dummy drivers let SDL start with no display or sound device. Background joystick events
    // let the virtual controller's input arrive without window focus. All of this is set before
    // InitPlatform reads it.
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
    // Goes back to headless so later tests do not start SDL.
    void TearDown() override {
        plat::EndPlatform();
        plat::SelectBackend(plat::Backend::Headless);
    }
    // Built before SetUp and destroyed after TearDown, so the player folder spans the whole
    // platform run.
    PlayerFolder player_;
};

// Queues a synthetic key event in SDL's queue, where the next PumpMessages picks it up.
void PushKey(SDL_Scancode code, bool down, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

TEST_F(SdlBackendTest, AKeyTappedBetweenTwoSamplesCountsAsHeldForTheNextSampleOnly) {
    // A first pump drains anything queued at start-up.
    plat::PumpMessages();
    const struct {
        SDL_Scancode key;
        uint32_t bit;
    } pads[] = {{SDL_SCANCODE_LEFT, plat::PadLeft},
                {SDL_SCANCODE_KP_8, plat::PadUp},
                {SDL_SCANCODE_Z, plat::PadButton1}};
    for (const auto& pad : pads) {
        // The press and the release are both queued before a single pump. The key must still read
        // as held for that sample and as clear for the next one.
        PushKey(pad.key, true);
        PushKey(pad.key, false);
        plat::PumpMessages();
        EXPECT_EQ(plat::ReadPadState(0x1001), pad.bit) << pad.key;
        plat::PumpMessages();
        EXPECT_EQ(plat::ReadPadState(0x1001), 0u) << pad.key;
    }
    PushKey(SDL_SCANCODE_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    plat::PumpMessages();
    EXPECT_EQ(plat::KeyDown(plat::KeyEscape), 1);
    plat::PumpMessages();
    EXPECT_EQ(plat::KeyDown(plat::KeyEscape), 0);
}

TEST_F(SdlBackendTest, AltEnterSwitchesToFullScreenAndBackAndSaysSoOnce) {
    bool fullScreen = false;
    plat::PumpMessages();
    // No switch is pending before any key is pressed.
    EXPECT_FALSE(plat::TakeFullScreenSwitch(&fullScreen));
    for (const bool expected : {true, false}) {
        PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
        PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
        plat::PumpMessages();
        // Taking the switch reports it once and clears it. The first Alt+Enter goes to full screen
        // and the second comes back.
        ASSERT_TRUE(plat::TakeFullScreenSwitch(&fullScreen));
        EXPECT_EQ(fullScreen, expected);
        EXPECT_FALSE(plat::TakeFullScreenSwitch(&fullScreen));
    }
    // Enter alone switches nothing.
    PushKey(SDL_SCANCODE_RETURN, true);
    plat::PumpMessages();
    EXPECT_FALSE(plat::TakeFullScreenSwitch(&fullScreen));
}

TEST_F(SdlBackendTest, F12SavesThePictureInThePlayersScreenshotsFolder) {
    plat::SetDrawableImageCreation(1);
    const int surface = plat::MakeOffscreenSurface(320, 240, 0);
    plat::SetDrawableImageCreation(0);
    plat::SetDrawTarget(surface);
    plat::DrawBox(10, 20, 50, 60, plat::MakeColour(255, 0, 0), 1);
    plat::SetDrawTarget(plat::BackBuffer);
    // The checks expect the shot at the surface's 320x240 size, with the box's first corner at
    // (10, 20) red and (50, 60) just outside it.
    plat::DrawImageStretched(0, 0, 640, 480, surface, 0);
    plat::PresentFrame();
    PushKey(SDL_SCANCODE_F12, true);
    PushKey(SDL_SCANCODE_F12, false);
    plat::PumpMessages();
    // A second press, seen at a separate pump, must give a second file.
    PushKey(SDL_SCANCODE_F12, true);
    plat::PumpMessages();

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(player_.zq() / "screenshots")) {
        shots.push_back(entry.path());
    }
    ASSERT_EQ(shots.size(), 2u);  // two shots never share a name
    for (const fs::path& shot : shots) {
        testsupport::Pixels picture;
        ASSERT_TRUE(testsupport::ReadPng(shot.string(), &picture)) << shot;
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 240);
        EXPECT_EQ(picture.at(10, 20) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(picture.at(50, 60) & 0xFFFFFF, 0u);
        // Only RGB is compared; alpha is masked off.
        EXPECT_EQ(plat::ImagePixels(surface)[0] & 0xFFFFFF, picture.at(0, 0) & 0xFFFFFF);
    }
}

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
        // WaitUntilElapsed must hold until at least 16 ms have passed since the start, as
        // ClockElapsed measures it.
        EXPECT_GE(plat::ClockElapsed(plat::MillisecondClock(), start), 16);
    }
}

TEST_F(SdlBackendTest, AControllerPluggedInWhileRunningSteersAndPresses) {
    plat::PumpMessages();
    EXPECT_EQ(plat::ReadPadState(0x1001), 0u);

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // A game-controller type with every standard axis and button lets SDL treat the virtual device
    // as a controller.
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    plat::PumpMessages();  // the device-added message opens it

    SDL_Joystick* joystick = nullptr;
    // The test opens the virtual device itself so it can set that device's buttons and axes.
    for (int i = 0; i < SDL_NumJoysticks() && !joystick; ++i) {
        if (SDL_JoystickIsVirtual(i)) joystick = SDL_JoystickOpen(i);
    }
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 30000);
    plat::PumpMessages();
    // Button A gives Button1, D-pad left gives Left, and a left Y of 30000 gives Down.
    EXPECT_EQ(plat::ReadPadState(0x1001), plat::PadButton1 | plat::PadLeft | plat::PadDown);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 1000);  // inside the dead zone
    plat::PumpMessages();
    EXPECT_EQ(plat::ReadPadState(0x1001), 0u);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    plat::PumpMessages();
    // Once the controller is detached, the pad reads nothing.
    EXPECT_EQ(plat::ReadPadState(0x1001), 0u);
}

// The mapping SDL holds for a pad, after the platform has started.
std::string MappingAfterStart(const char* guidText) {
    // Starts and stops the whole platform for each query, so the player's file and the environment
    // are read afresh at each start.
    plat::SelectBackend(plat::Backend::Sdl);
    plat::SetWindowMode(1);
    plat::SetScreenMode(320, 240, 32, 60);
    EXPECT_EQ(plat::InitPlatform(), 0) << SDL_GetError();
    // SDL returns an allocated string or null. The text is copied before SDL_free releases it.
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guidText));
    const std::string text = mapping ? mapping : "";
    SDL_free(mapping);
    plat::EndPlatform();
    plat::SelectBackend(plat::Backend::Headless);
    return text;
}

TEST(SdlControllerMappings, APadInThePlayersFileIsKnownAndTheEnvironmentStillWins) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A pad no one has made: SDL knows no mapping for it.
    const char* guid = "03000000fe7a0000c0de000001000000";
    const char* otherGuid = "03000000fe7a0000c0df000001000000";
    PlayerFolder player;
    // Before the player's file exists, SDL has no mapping for this GUID.
    EXPECT_EQ(MappingAfterStart(guid), "");
    fs::create_directories(player.zq());
    // The player's zq/gamecontrollerdb.txt file is read when the platform starts, and its comment
    // line is skipped.
    std::ofstream(player.zq() / "gamecontrollerdb.txt")
        << "# the player's own pads\n"
        << guid << ",Zq test pad,a:b3,b:b1,platform:Linux,\n"
        << otherGuid << ",Zq other pad,a:b0,platform:Linux,\n";
    EXPECT_NE(MappingAfterStart(guid).find("Zq test pad,a:b3"), std::string::npos);

    // A mapping for the same GUID in SDL_GAMECONTROLLERCONFIG must replace the file's a:b3 with
    // a:b2.
    setenv("SDL_GAMECONTROLLERCONFIG", (std::string(guid) + ",Zq test pad,a:b2,").c_str(), 1);
    const std::string overridden = MappingAfterStart(guid);
    // Unset straight away so later starts see only the file.
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    EXPECT_NE(overridden.find("a:b2"), std::string::npos) << overridden;
    EXPECT_EQ(overridden.find("a:b3"), std::string::npos) << overridden;
    // The file's other lines still count.
    EXPECT_NE(MappingAfterStart(otherGuid).find("Zq other pad,a:b0"), std::string::npos);
}

}  // namespace
