// The settings and progress file "data.dat": five little-endian 32-bit values, no header. It is
// read once at start-up and rewritten whole at every stage clear; the game never changes the three
// display settings and writes back what it read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/save_file.h"

// The values of the display fields that mean something. The file may hold any number: a value
// not named here reads as the last name of its list (fullScreen, screenSize) or as "off" (showFps),
// and is written back as it was.
enum FullScreenSetting : int32_t {
    FullScreenOff = 0,           // a window
    FullScreenAtWindowMode = 1,  // full screen at the window's size
    FullScreenDesktop = 2,       // full screen at the desktop's resolution (any other value too)
};
enum ScreenSizeSetting : int32_t {
    ScreenSize640 = 0,   // a 640x480 window
    ScreenSize320 = 1,   // 320x240
    ScreenSize1280 = 2,  // 1280x960 (any other value too)
};
enum ShowFpsSetting : int32_t {
    HideFps = 0,
    ShowFps = 1,  // only 1 shows the frame rate
};

// Each field is written by SaveDataRead (from the file) and ApplySettingsChoice (the command
// line); the rest as noted. The fields stay plain numbers so an unusual value survives the file.
struct SaveData {
    // 1..15 once the boot frame (SceneBoot) has clamped it; stage_clear.cpp raises it.
    int32_t furthestStage;
    int32_t hiscore;     // stage_clear.cpp
    int32_t fullScreen;  // a FullScreenSetting; StoreFullScreenSwitch (Alt+Enter)
    int32_t screenSize;  // a ScreenSizeSetting
    int32_t showFps;     // a ShowFpsSetting
};
static_assert(sizeof(SaveData) == 20);

// "data.dat" in the working directory unless start-up has chosen its place: LocateGameFiles
// (game_files.cpp) writes it, beside the assets when that folder is writable, else in the player's
// own folder.
extern const char* SaveDataPath;
constexpr size_t SaveDataFileSize = 20;

// The settings and progress of the running session (host/host_session.h).
extern thread_local constinit SaveData* currentSave;
inline SaveData& SaveInUse() {
    return *currentSave;
}

// What a data.dat is, for a link at its place (outside/save_file.h): any file of at most its 20
// bytes, since the reader takes a shorter one too; a longer file is something else.
extern const outside::SaveKind SaveDataKind;

// Fills fields in file order from the bytes there are; a field the bytes do not wholly supply
// keeps its value (0 at program start).
void SaveDataDecode(const uint8_t* bytes, size_t size, SaveData* data);
void SaveDataEncode(const SaveData& data, uint8_t out[SaveDataFileSize]);

// A missing or short file is not an error: what it does not supply stays 0. A file that is there
// but cannot be read, or a link to anything but a save of the player's own, leaves everything 0
// too, says why in one line, and is never written over.
void SaveDataRead();
// Writes the 20 bytes through a temporary file renamed over the old one, so an interrupted save
// never leaves a damaged file. A failed save is silent and the old file stays; nothing is written
// when the file could not be read at start-up.
void SaveDataWrite();
// From now on the save data lives in memory only, starting from zero: no file is read or written.
// A run being verified must neither see nor change a player's progress, and nothing in data.dat
// bears on the rules.
void SaveDataKeepInMemory();
// The same, starting from a save a replay names (the one its session started with): a kept run
// plays back as it was played, without reading or writing the player's file.
void SaveDataKeepInMemoryFrom(int32_t furthestStage, int32_t hiscore);
// For a run with no place to keep the file: nothing is read (the defaults hold) or written.
void SaveDataPlayWithoutSaving();
