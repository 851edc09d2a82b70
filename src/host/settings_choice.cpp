#include "host/settings_choice.h"

#include "host/host_session.h"
#include "host/save_data.h"
#include "platform/platform.h"

namespace {

// The screenSize value of data.dat that opens a window of this width.
ScreenSizeSetting ScreenSizeForWidth(int32_t width) {
    return width == 320 ? ScreenSize320 : width == 1280 ? ScreenSize1280 : ScreenSize640;
}

}  // namespace

void SetSettingsChoice(const SettingsChoice& choice) {
    currentHost->settings = choice;
}
const SettingsChoice& CurrentSettingsChoice() {
    return currentHost->settings;
}

void ApplySettingsChoice() {
    if (!currentHost->settings.ChangesSaveData()) return;
    switch (currentHost->settings.fullScreen) {
        case FullScreenChoice::Windowed:
            SaveInUse().fullScreen = FullScreenOff;
            break;
        case FullScreenChoice::FullScreen:
            // A file that already asks for full screen (at the window's mode or the desktop's)
            // keeps its kind.
            if (SaveInUse().fullScreen == FullScreenOff) SaveInUse().fullScreen = FullScreenDesktop;
            break;
        case FullScreenChoice::Keep:
            break;
    }
    if (currentHost->settings.windowWidth != 0) {
        SaveInUse().screenSize = ScreenSizeForWidth(currentHost->settings.windowWidth);
    }
    if (currentHost->settings.fps != FpsChoice::Keep) {
        SaveInUse().showFps = currentHost->settings.fps == FpsChoice::Show ? ShowFps : HideFps;
    }
    SaveDataWrite();
}

void StoreFullScreenSwitch() {
    bool fullScreen = false;
    if (!plat::TakeFullScreenSwitch(&fullScreen)) return;
    SaveInUse().fullScreen = fullScreen ? FullScreenDesktop : FullScreenOff;
    SaveDataWrite();
}
