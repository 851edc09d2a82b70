#include "host/settings_choice.h"

#include "host/save_data.h"
#include "platform/platform.h"

namespace {

SettingsChoice settingsChoice;

// The screenSize value of data.dat that opens a window of this width.
ScreenSizeSetting ScreenSizeForWidth(int32_t width) {
    return width == 320 ? ScreenSize320 : width == 1280 ? ScreenSize1280 : ScreenSize640;
}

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
            saveData.fullScreen = FullScreenOff;
            break;
        case FullScreenChoice::FullScreen:
            // A file that already asks for full screen (at the window's mode or the desktop's)
            // keeps its kind.
            if (saveData.fullScreen == FullScreenOff) saveData.fullScreen = FullScreenDesktop;
            break;
        case FullScreenChoice::Keep:
            break;
    }
    if (settingsChoice.windowWidth != 0) {
        saveData.screenSize = ScreenSizeForWidth(settingsChoice.windowWidth);
    }
    if (settingsChoice.fps != FpsChoice::Keep) {
        saveData.showFps = settingsChoice.fps == FpsChoice::Show ? ShowFps : HideFps;
    }
    SaveDataWrite();
}

void StoreFullScreenSwitch() {
    bool fullScreen = false;
    if (!plat::TakeFullScreenSwitch(&fullScreen)) return;
    saveData.fullScreen = fullScreen ? FullScreenDesktop : FullScreenOff;
    SaveDataWrite();
}
