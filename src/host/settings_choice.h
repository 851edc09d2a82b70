// The display settings a player chooses on the command line (--fullscreen, --window-size, ...).
// Each stored one is written into its own field of data.dat for this run and every later one, so
// no one has to edit the binary file; the display to open on holds for this run only, since
// data.dat has no field for it.
#pragma once

#include <cstdint>

enum class FullScreenChoice { Keep, Windowed, FullScreen };
enum class FpsChoice { Keep, Show, Hide };

struct SettingsChoice {
    FullScreenChoice fullScreen = FullScreenChoice::Keep;
    int32_t windowWidth = 0;  // 320, 640 or 1280; 0 keeps the stored size
    FpsChoice fps = FpsChoice::Keep;
    int32_t display = -1;  // -1: the display that holds the mouse cursor

    bool ChangesSaveData() const {
        return fullScreen != FullScreenChoice::Keep || windowWidth != 0 || fps != FpsChoice::Keep;
    }
};

// The choice start-up applies (all Keep until set).
void SetSettingsChoice(const SettingsChoice& choice);
const SettingsChoice& CurrentSettingsChoice();

// Puts the chosen values into the save (SaveInUse) and stores it when any stored field was chosen.
// Called by start-up right after data.dat has been read.
void ApplySettingsChoice();

// After the player switched between window and full screen (Alt+Enter): stores the new mode in
// data.dat's fullScreen value with the same all-or-nothing write as a stage clear's save.
void StoreFullScreenSwitch();
