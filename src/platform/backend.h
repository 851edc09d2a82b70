// Internal to the platform layer: what a back end (real window or headless) provides. The shared
// front (platform.cpp, input.cpp, sound.cpp) and the compositor do everything else.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::detail {

// The window set-up collected before InitPlatform.
struct WindowConfig {
    bool log = false;
    int display = -1;
    int fullScreenResolutionMode = 0;
    bool windowed = true;
    std::string caption;
    int width = 640;
    int height = 480;
    int iconResource = 0;
};

// The input of one pass of the main loop.
struct InputSnapshot {
    uint32_t pad = 0;  // pad bits
    bool escape = false;
    bool f2 = false;
    bool operator==(const InputSnapshot&) const = default;
};

// A sound device; absent when there is none (the game then runs silently).
class AudioDevice {
   public:
    virtual ~AudioDevice() = default;
    // Takes a WAV file's bytes; returns a device id >= 0, or -1 when they cannot be decoded.
    virtual int Load(const std::vector<uint8_t>& wav, int buffers) = 0;
    // Starts the next of the sound's buffers from the start; loop: until stopped.
    virtual void Play(int id, bool loop) = 0;
    virtual void Stop(int id) = 0;
    // A device that fetches its sounds itself (the web page's, which carries them compressed and
    // downloads them in the background) takes the asset path instead of the bytes.
    virtual bool FetchesItsOwnSounds() const { return false; }
    // A device id >= 0 at once, even before the sound has arrived; -1 when it cannot be had.
    virtual int LoadByPath(const char* /*path*/, int /*buffers*/) { return -1; }
};

class Backend {
   public:
    virtual ~Backend() = default;
    // 0 on success, -1 on failure.
    virtual int Init(const WindowConfig& config) = 0;
    // Handles pending messages; negative when the program must end.
    virtual int Pump() = 0;
    // The live input as it stands now.
    virtual InputSnapshot LiveInput() = 0;
    // Any other key by its game key code (see input_map.h).
    virtual bool LiveKeyDown(int keyCode) = 0;
    virtual void Present() = 0;
    virtual int32_t Clock() = 0;
    virtual void WaitUntilElapsed(int32_t since, int32_t ms) = 0;
    // A clock the back end keeps itself (the headless one), read and set so that a play state can
    // be saved and restored (play_state.h); none for a real clock, which cannot be set.
    virtual std::optional<int32_t> VirtualClock() const { return std::nullopt; }
    virtual void SetVirtualClock(int32_t /*reading*/) {}
    // nullptr when there is no sound device.
    virtual AudioDevice* Audio() = 0;
    // Drives the main loop (see plat::RunMainLoop): by default a plain blocking loop of passes
    // until one returns false, then finish(). A back end whose host calls it back (the browser)
    // schedules the passes itself and calls finish() after the last.
    virtual void RunLoop(bool (*pass)(), void (*finish)());
    // The keys pressed since the last call (scancodes), oldest first, at most
    // MaxKeysPressedKept (platform.h); none where there are no keys.
    virtual std::vector<int> TakeKeysPressed() { return {}; }
    // The window's caption from now on; nothing where there is no window.
    virtual void Retitle(const std::string& /*utf8Caption*/) {}
    // True once after the player switched between window and full screen (Alt+Enter); says
    // which it is now.
    virtual bool TakeFullScreenSwitch(bool* /*fullScreen*/) { return false; }
};

// The plug: defined by the back-end libraries a program links, never by the front. The back end
// with a window, one per program: SDL's on the desktop (platform/sdl), the web page's in a
// WebAssembly page (platform/web). A program without one (the node build) links
// platform/headless's no-window stand-in, whose window cannot be opened.
std::unique_ptr<Backend> MakeWindowBackend();
// platform/headless, linked by every program.
std::unique_ptr<Backend> MakeHeadlessBackend();
// Defined only in the page (platform/web).
std::unique_ptr<Backend> MakeWebBackend();

// The folder that holds the running program, "" when it cannot be told (platform/sdl on the
// desktop, platform/web's WebAssembly folders in WebAssembly builds).
std::string ProgramFolder();

// The front (platform.cpp) owns the running back end and hands it to the input and sound fronts
// when it starts, so they call the back end and never the front.

// Input front (input.cpp): the back end that gives the live input, until InputEnd.
void InputStart(Backend& backend);
// Takes this pass's snapshot, from the replay being played or from the back end.
void InputBeginPass();
// The replay being played or recorded ends with the platform.
void InputEnd();

// Sound front (sound.cpp): the back end whose sound device plays, and the pass count restarted.
void SoundsStart(Backend& backend);
// A new pass of the main loop: the pass number (1 = first) that stamps sound events.
void SoundsBeginPass();
// Every sound released and the back end let go.
void SoundsEnd();

// F12: the picture on the back buffer as a PNG in the player's screenshots folder, its path on
// standard error (screenshot_file.cpp).
void SaveScreenshotOfPicture();
// The player's gamecontrollerdb.txt, then SDL_GAMECONTROLLERCONFIG again (after SDL_Init).
void LoadControllerMappings();

}  // namespace plat::detail
