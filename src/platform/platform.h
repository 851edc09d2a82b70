// The platform layer: the only part of the game that touches the window, the graphics and sound
// devices, input devices, files and the clock. The game calls these operations and nothing else
// of the outside world. No SDL type appears here.
//
// Three back ends sit behind this interface, chosen before InitPlatform():
//  - Sdl: a real window, keyboard and game controller, sound through the mixer.
//  - Headless: no window and no audio device; a virtual clock that advances exactly 16 ms per
//    frame, input from a replay, and every play/stop of a sound recorded with its frame number.
//  - Web (WebAssembly builds only): a canvas in a web page, the browser's keyboard, Gamepad and
//    Web Audio APIs, saves kept in the browser's storage; the browser drives the passes.
//  - RulesOnly: the headless back end with drawing switched off. Images are still loaded, so
//    every handle and size the game is given is the one a player's game gets, but no pixel is
//    ever touched: the run plays the rules alone, many times faster, with the same outcome.
// All share one software compositor (src/compositor) that draws into 32-bit images.
//
// Conventions: image handles are >= 0, -1 means "no image" (drawing with it draws nothing) and
// BackBuffer (-2) names the window's back buffer as a draw target. File handles are > 0, 0 means
// failure. Sound handles are >= 0, -1 means failure (playing it does nothing).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "compositor/drawing.h"

namespace outside {
struct SaveKind;  // outside/save_file.h: what a file of one kind of save looks like
}

namespace plat {

// ---- Back end and run configuration (set before InitPlatform) ----

enum class Backend { Sdl, Headless, Web, RulesOnly };
void SelectBackend(Backend backend);
Backend CurrentBackend();

// ---- Window and screen set-up (before InitPlatform), messages, shutdown ----

void SetLogOutput(int enabled);
// -1: the display that holds the mouse cursor; otherwise a display index.
void SelectDisplay(int display);
// 1: switch the display to a mode of the window size (or its smallest whole multiple);
// 0: keep the desktop resolution.
void SetFullScreenResolutionMode(int mode);
// 1 windowed, 0 full screen.
void SetWindowMode(int windowed);
void SetWindowCaption(const char* utf8Caption);
void SetScreenMode(int width, int height, int bitsPerPixel, int refreshRate);
// The icon is the image "grp_t/icon.png" for resource 104, the game's only icon.
void SetWindowIcon(int resourceId);
// Opens the window (or the headless stand-in). 0 on success, -1 on failure.
int InitPlatform();
// Processes window and device messages and takes this pass's input snapshot. Negative when the
// window has been closed or the program must end. Called once per pass of the main loop.
int PumpMessages();
// Releases every image, sound, file and the window.
void EndPlatform();
// Runs the main loop: pass() once per frame until it returns false, then finish() once. Where the
// program owns its thread (desktop, headless, node) this is a plain loop and returns after
// finish(); in a web page the browser calls the passes, one per display frame, and this returns
// to the browser at once without coming back to the caller.
void RunMainLoop(bool (*pass)(), void (*finish)());
// True once after the player switched between window and full screen; *fullScreen says which it
// is now. The game stores the choice.
bool TakeFullScreenSwitch(bool* fullScreen);

// ---- Archive settings (kept for the file layer) ----

void EnableArchives(int enabled);
void SetArchiveExtension(const char* extension);
void SetArchiveKey(const char* key);

// ---- Drawing: the compositor's operations (compositor/drawing.h) ----

// Makes the back buffer visible.
void PresentFrame();

// ---- Images ----

// Decodes a PNG opened through the file layer. -1 when missing or broken.
int LoadImage(const char* path, int flags);
// Cuts a PNG into count cells of cellWidth x cellHeight, across x down, left to right then top to
// bottom, writing count handles. Cells outside the picture get -1. 0 on success, -1 on failure
// (every handle then -1).
int LoadImageCells(const char* path, int count, int across, int down, int cellWidth, int cellHeight,
                   int* handles, int flags);
// Writes an image as a PNG file through the output writer (outside/output_file.h): only over
// nothing or a regular file of the player's own, and in one step. The reason on failure.
base::Result<void> SaveImagePng(int image, const std::string& path);

// ---- Sound ----

// buffers: how many times the sound can sound at once (each play takes the next buffer in turn).
int LoadSound(const char* path, int buffers, int volume);
// playType PlayOnce or PlayLoop; fromStart PlayRestart starts the sound again from its beginning.
// Returns 0, or -1 for an unknown handle.
constexpr int PlayOnce = 1;
constexpr int PlayLoop = 3;
constexpr int PlayRestart = 1;
int PlaySound(int sound, int playType, int fromStart);
int StopSound(int sound);

struct SoundEvent {
    int64_t frame;  // the pass of the main loop (1 = the first)
    int sound;      // handle
    bool play;      // false: stop
    int playType;   // for play
};
// Every play and stop since start-up (or since logging was last turned on), in order.
const std::vector<SoundEvent>& SoundEvents();
// The log is on from start-up. A game that will not dump its state turns it off, so hours of
// play do not grow it.
void SetSoundLogging(bool on);

// ---- Input ----

// The pad-bit mask of this pass: bit 0 down, 1 left, 2 right, 3 up, 4 button 1. selector 0x1001
// is the keyboard together with the first game controller.
uint32_t ReadPadState(int selector);
// Non-zero while the key is held; key codes: 1 Escape, 60 F2 (see input_map.h for the table).
int KeyDown(int keyCode);

// ---- Time and chance ----

// Milliseconds since the system started, as a non-negative 31-bit count that wraps.
int32_t MillisecondClock();
// Milliseconds from `earlier` to `later` on the wrapping 31-bit clock.
inline int32_t ClockElapsed(int32_t later, int32_t earlier) {
    return static_cast<int32_t>((static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier)) &
                                0x7FFFFFFFu);
}
// Returns once at least `ms` milliseconds have passed since `since`. The real clock sleeps for
// most of the wait and spins only for the last moment; the headless clock simply moves on.
void WaitUntilElapsed(int32_t since, int32_t ms);
// 0..n inclusive from the one seeded generator; 0 for n <= 0.
int RandomInteger(int n);
void SeedRandom(uint32_t seed);

// ---- Files by relative path (assets) ----

// -1 when missing.
int64_t FileSize(const char* path);
// The size of an open file; -1 for an unknown handle.
int64_t OpenFileSize(int handle);
// A handle > 0, or 0 on failure.
int OpenFile(const char* path, int mode);
// Bytes read (0 at the end or on failure).
int64_t ReadFile(void* buffer, int64_t size, int handle);
// 0, or -1 for an unknown handle.
int CloseFile(int handle);
// How messages name an open file: "map_t.dat: area01.fmf" for a member of an archive, else its
// path; "" for an unknown handle.
std::string FileShownName(int handle);
// Why the last asset that failed to open failed, when it is more than a missing file, as a
// message says it ("map_t.dat: area01.fmf is damaged"); "" otherwise.
std::string LastAssetProblem();

// ---- Plain files in the working directory (settings, replays, dumps) ----

// Up to the kind's longest from the start of a save's file; nothing when there is no such file;
// a failure with the reason when it is there but cannot be read (rights, a folder, a pipe, an
// error, or a link to anything but a file of the kind that is the player's own: SaveTarget).
base::Result<std::optional<std::string>> ReadPlainFile(const std::string& path,
                                                       const outside::SaveKind& kind);
// A whole file; a failure with the reason when it cannot be read or holds more than maxBytes.
base::Result<std::string> ReadWholePlainFile(const std::string& path, int64_t maxBytes);
// Replaces a save's file atomically (outside/save_file.h): a crash never leaves a short file, the
// new file keeps the old one's permission bits, and a link is followed only to a regular file of
// the player's own that is already a file of the kind, whose folder then takes the new file. The
// reason on any failure; the old file stays.
base::Result<void> WritePlainFileAtomic(const std::string& path, const outside::SaveKind& kind,
                                        const void* data, int64_t size);
// Writes text to a file as SaveImagePng writes a picture, or to standard output for "-". The
// reason on failure.
base::Result<void> WriteTextOutput(const std::string& path, const std::string& text);

}  // namespace plat

// ---- Where the game's files live (game_folders.cpp) ----

namespace plat {

// The folders that may hold the game's assets, in the order they are tried: `given` alone when
// not empty (a folder the player names is the one meant, never passed over for another), else the
// working directory, the folder of the running program, and the installed data folder. Absolute
// paths without a trailing '/', each folder once.
std::vector<std::string> AssetFolderCandidates(const std::string& given);
// Whether the folder holds usable data: every one of the named asset folders, or its archive,
// each folder holding something and each archive's header readable under the key. The failure
// says what is wrong with each ("se_t is an empty folder, map_t.dat: not an archive, ..."), or
// that the folder itself "does not exist" or "is not a folder".
// With MissingAssets::Allowed only what is there is checked.
enum class MissingAssets { Refused, Allowed };
base::Result<void> AssetFolderUsable(const std::string& folder,
                                     const std::vector<std::string>& assetFolders,
                                     const std::string& archiveKey,
                                     MissingAssets missing = MissingAssets::Refused);
// True where whoever starts the game puts its data in the working folder itself (the page fetches
// it there): there is no folder to search, and the working folder is the data, whatever it lacks.
bool DataIsDeliveredToWorkingFolder();
// Assets are read under this folder from now on; "" reads them under the working directory.
void SetAssetRoot(const std::string& folder);
// True when new files can be made in the folder.
bool FolderWritable(const std::string& folder);
// True for the folder an installation keeps its data in (as found from the program, or where this
// build installs it): it belongs to the system, whoever may write to it.
bool IsInstalledDataFolder(const std::string& folder);
// The player's own folder for saves, screenshots and controller mappings (made when missing),
// with a trailing '/'; "" when there is none.
std::string UserFolder();

}  // namespace plat
