// The settings and progress file "data.dat": five little-endian 32-bit values, no header. It is
// read once at start-up and rewritten whole at every stage clear; the game never changes the three
// display settings and writes back what it read.
#pragma once

#include <cstddef>
#include <cstdint>

struct SaveData {
    int32_t furthestStage;  // 1..15 once the boot frame has clamped it
    int32_t hiscore;
    int32_t fullScreen;  // 0 windowed; 1 full screen at the window's mode; other: desktop full screen
    int32_t screenSize;  // 0: 640x480; 1: 320x240; other: 1280x960
    int32_t showFps;     // 1: the frame rate is shown
};
static_assert(sizeof(SaveData) == 20);

// "data.dat" in the working directory unless start-up has chosen its place (beside the assets
// when that folder is writable, else in the player's own folder; see game_files.h).
extern const char* SaveDataPath;
constexpr size_t SaveDataFileSize = 20;

extern SaveData saveData;

// Fills fields in file order from the bytes there are; a field the bytes do not wholly supply
// keeps its value (0 at program start).
void SaveDataDecode(const uint8_t* bytes, size_t size, SaveData* data);
void SaveDataEncode(const SaveData& data, uint8_t out[SaveDataFileSize]);

// A missing or short file is not an error: what it does not supply stays 0. A file that is there
// but cannot be read leaves everything 0 too, says so in one line, and is never written over.
void SaveDataRead();
// Writes the 20 bytes through a temporary file renamed over the old one, so an interrupted save
// never leaves a damaged file. A failed save is silent and the old file stays; nothing is written
// when the file could not be read at start-up.
void SaveDataWrite();
// From now on the save data lives in memory only, starting from zero: no file is read or written.
// A run being verified must neither see nor change a player's progress, and nothing in data.dat
// bears on the rules.
void SaveDataKeepInMemory();
// For a run with no place to keep the file: nothing is read (the defaults hold) or written.
void SaveDataPlayWithoutSaving();
