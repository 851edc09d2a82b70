#include "host/settings_choice.h"

#include "host/save_data.h"
#include "platform/platform.h"

namespace {

SettingsChoice settingsChoice;

// The screenSize value of data.dat that opens a window of this width.
int32_t ScreenSizeForWidth(int32_t width) {
    constexpr int32_t ScreenSize640 = 0, ScreenSize320 = 1, ScreenSize1280 = 2;
    return width == 320 ? ScreenSize320 : width == 1280 ? ScreenSize1280 : ScreenSize640;
}

// data.dat's fullScreen values the game writes itself.
constexpr int32_t Windowed = 0, DesktopFullScreen = 2;

}  // namespace

void SetSettingsChoice(const SettingsChoice& choice) {
    settingsChoice = choice;
}
const SettingsChoice& CurrentSettingsChoice() {
    return settingsChoice;
}

void ApplySettingsChoice() {
    if (!settingsChoice.ChangesSaveData()) return;
    switch (settingsChoice.fullScreen) {
        case FullScreenChoice::Windowed:
            saveData.fullScreen = Windowed;
            break;
        case FullScreenChoice::FullScreen:
            // A file that already asks for full screen (at the window's mode or the desktop's)
            // keeps its kind.
            if (saveData.fullScreen == Windowed) saveData.fullScreen = DesktopFullScreen;
            break;
        case FullScreenChoice::Keep:
            break;
    }
    if (settingsChoice.windowWidth != 0) {
        saveData.screenSize = ScreenSizeForWidth(settingsChoice.windowWidth);
    }
    if (settingsChoice.fps != FpsChoice::Keep) {
        saveData.showFps = settingsChoice.fps == FpsChoice::Show ? 1 : 0;
    }
    SaveDataWrite();
}

void StoreFullScreenSwitch() {
    bool fullScreen = false;
    if (!plat::TakeFullScreenSwitch(&fullScreen)) return;
    saveData.fullScreen = fullScreen ? DesktopFullScreen : Windowed;
    SaveDataWrite();
}
