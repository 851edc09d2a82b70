// The real window: SDL video for the window and presentation, keyboard and the first game
// controller (or plain joystick) for input, the mixer for sound.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "base/size_limits.h"
#include "compositor/compositor.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/input_map.h"
#include "platform/pass_view.h"
#include "platform/platform.h"
#include "platform/png_codec.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_display.h"
#include "platform/window_fit.h"

namespace plat::detail {

namespace {

constexpr const char* IconPath = "grp_t/icon.png";

// The input map keeps its own copies of these numbers so that it needs no SDL header.
constexpr bool Same(int ours, int sdls) {
    return ours == sdls;
}
// The keys a watched run is steered with, and G, which shows and hides a raced run's ghost.
static_assert(Same(ScancodeG, SDL_SCANCODE_G) && Same(ScancodeP, SDL_SCANCODE_P) &&
              Same(ScancodeQ, SDL_SCANCODE_Q) && Same(Scancode1, SDL_SCANCODE_1) &&
              Same(Scancode2, SDL_SCANCODE_2) && Same(Scancode4, SDL_SCANCODE_4) &&
              Same(Scancode8, SDL_SCANCODE_8) && Same(ScancodeMinus, SDL_SCANCODE_MINUS) &&
              Same(ScancodeEquals, SDL_SCANCODE_EQUALS) && Same(ScancodeHome, SDL_SCANCODE_HOME) &&
              Same(ScancodeEnd, SDL_SCANCODE_END) &&
              Same(ScancodeKeypadMinus, SDL_SCANCODE_KP_MINUS) &&
              Same(ScancodeKeypadPlus, SDL_SCANCODE_KP_PLUS));
static_assert(Same(ScancodeZ, SDL_SCANCODE_Z) && Same(ScancodeEscape, SDL_SCANCODE_ESCAPE) &&
              Same(ScancodeF2, SDL_SCANCODE_F2) && Same(ScancodeUp, SDL_SCANCODE_UP) &&
              Same(ScancodeDown, SDL_SCANCODE_DOWN) && Same(ScancodeLeft, SDL_SCANCODE_LEFT) &&
              Same(ScancodeRight, SDL_SCANCODE_RIGHT) && Same(ScancodeKeypad8, SDL_SCANCODE_KP_8) &&
              Same(ScancodeKeypad2, SDL_SCANCODE_KP_2) &&
              Same(ScancodeKeypad4, SDL_SCANCODE_KP_4) &&
              Same(ScancodeKeypad6, SDL_SCANCODE_KP_6) && Same(ScancodeX, SDL_SCANCODE_X) &&
              Same(ScancodeReturn, SDL_SCANCODE_RETURN) &&
              Same(ScancodeSpace, SDL_SCANCODE_SPACE) && Same(ScancodeF1, SDL_SCANCODE_F1) &&
              Same(HatUp, SDL_HAT_UP) && Same(HatRight, SDL_HAT_RIGHT) &&
              Same(HatDown, SDL_HAT_DOWN) && Same(HatLeft, SDL_HAT_LEFT));

// The pad bit of one game controller button, or 0: a press seen as an event counts even when the
// button is up again before the next sample.
uint32_t PadBitForControllerButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadRight;
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton1;
        default:
            return 0;
    }
}

int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int32_t ClockFromMicroseconds(int64_t us) {
    return static_cast<int32_t>((us / 1000) & 0x7FFFFFFF);
}

// The display that holds the mouse cursor, or the first.
int DisplayUnderMouse() {
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    const SDL_Point point{mx, my};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) return i;
    }
    return 0;
}

// The display mode of the window size or of its smallest whole multiple; false if none.
bool FindExclusiveMode(int display, int width, int height, SDL_DisplayMode* chosen) {
    int bestFactor = 0;
    for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        if (mode.w % width != 0 || mode.h % height != 0) continue;
        const int factor = mode.w / width;
        if (factor < 1 || mode.h / height != factor) continue;
        if (bestFactor == 0 || factor < bestFactor ||
            (factor == bestFactor && mode.refresh_rate > chosen->refresh_rate)) {
            bestFactor = factor;
            *chosen = mode;
        }
    }
    return bestFactor != 0;
}

// SDL's video drivers that show nothing to anyone. SDL falls back on them by itself when there is
// no display, and the game would then run unseen until killed; they are used only when asked
// for by name.
bool Unseen(const char* driver) {
    return driver != nullptr &&
           (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

bool DriverChosenByName() {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    return chosen != nullptr && chosen[0] != '\0';
}

constexpr const char* NoDisplayMessage =
    "zq: cannot open the window: no display (use --headless to run without one)\n";

class SdlBackend final : public Backend {
   public:
    ~SdlBackend() override {
        audio_.reset();
        CloseInputDevices();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_Quit();
    }

    int Init(const WindowConfig& config) override {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
        // With no display server named, only the console's own display can show the window;
        // trying the others would only print their complaints before the game's one line.
        if (!DriverChosenByName() && NoDisplayNamed()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
            if (!DriverChosenByName() && NoDisplayNamed()) {
                std::fputs(NoDisplayMessage, stderr);
            } else {
                std::fprintf(stderr, "zq: cannot start video: %s\n", SDL_GetError());
            }
            return -1;
        }
        initialised_ = true;
        if (!DriverChosenByName() && Unseen(SDL_GetCurrentVideoDriver())) {
            std::fputs(NoDisplayMessage, stderr);
            return -1;
        }
        LoadControllerMappings();
        int display = config.display;
        if (display < 0 || display >= SDL_GetNumVideoDisplays()) display = DisplayUnderMouse();

        SDL_DisplayMode exclusive{};
        bool useExclusive = false;
        // The player may resize the window; the picture keeps its shape (see Present).
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
        if (!config.windowed) {
            useExclusive = config.fullScreenResolutionMode == 1 &&
                           FindExclusiveMode(display, config.width, config.height, &exclusive);
            flags |= useExclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        window_ = SDL_CreateWindow(config.caption.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                   SDL_WINDOWPOS_CENTERED_DISPLAY(display), config.width,
                                   config.height, flags);
        if (window_ == nullptr) {
            std::fprintf(stderr, "zq: cannot open the window: %s\n", SDL_GetError());
            return -1;
        }
        if (useExclusive) SDL_SetWindowDisplayMode(window_, &exclusive);
        if (config.iconResource != 0) SetIcon();

        // Frames are paced by the clock, so the renderer does not wait for the vertical blank.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            std::fprintf(stderr, "zq: cannot draw to the window: %s\n", SDL_GetError());
            return -1;
        }
        SDL_ShowWindow(window_);
        audio_ = OpenMixerDevice();
        if (!audio_) std::fprintf(stderr, "zq: no sound device; playing without sound\n");
        return 0;
    }

    int Pump() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_QUIT:
                    // Kept: a watched run pumps between passes too, and either pump must hear it.
                    quitAsked_ = true;
                    break;
                case SDL_KEYDOWN:
                    KeyWentDown(event.key);
                    break;
                case SDL_CONTROLLERBUTTONDOWN:
                    taps_.pad |= PadBitForControllerButton(event.cbutton.button);
                    break;
                case SDL_JOYBUTTONDOWN:
                    if (!controller_ && event.jbutton.button == 0) taps_.pad |= PadButton1;
                    break;
                case SDL_JOYHATMOTION:
                    if (!controller_ && event.jhat.hat == 0) {
                        taps_.pad |=
                            PadBitsFromJoystick(JoystickState{event.jhat.value, 0, 0, false});
                    }
                    break;
                case SDL_CONTROLLERDEVICEADDED:
                case SDL_JOYDEVICEADDED:
                    if (!controller_ && !joystick_) OpenFirstInputDevice();
                    break;
                case SDL_CONTROLLERDEVICEREMOVED:
                case SDL_JOYDEVICEREMOVED:
                    if (InstanceGone(event.jdevice.which)) {
                        CloseInputDevices();
                        OpenFirstInputDevice();
                    }
                    break;
                default:
                    break;
            }
        }
        return quitAsked_ ? -1 : 0;
    }

    std::vector<int> TakeKeysPressed() override {
        std::vector<int> pressed(keysPressed_.begin(), keysPressed_.end());
        keysPressed_.clear();
        return pressed;
    }

    void Retitle(const std::string& utf8Caption) override {
        SDL_SetWindowTitle(window_, utf8Caption.c_str());
    }

    InputSnapshot LiveInput() override {
        int keyCount = 0;
        const Uint8* keys = SDL_GetKeyboardState(&keyCount);
        // What went down since the last sample counts as held now, even if it is already up
        // again: a tap shorter than a frame is never lost.
        InputSnapshot snapshot = taps_;
        taps_ = {};
        snapshot.pad |= PadBitsFromKeyboard(keys, keyCount);
        snapshot.escape = snapshot.escape || keys[SDL_SCANCODE_ESCAPE] != 0;
        snapshot.f2 = snapshot.f2 || keys[SDL_SCANCODE_F2] != 0;
        if (controller_) {
            ControllerState state;
            auto button = [&](SDL_GameControllerButton b) {
                return SDL_GameControllerGetButton(controller_, b) != 0;
            };
            state.dpadUp = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
            state.dpadDown = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            state.dpadLeft = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            state.dpadRight = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            state.buttonSouth = button(SDL_CONTROLLER_BUTTON_A);
            state.leftX = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
            state.leftY = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY);
            snapshot.pad |= PadBitsFromController(state);
        } else if (joystick_) {
            JoystickState state;
            state.hat = SDL_JoystickNumHats(joystick_) > 0 ? SDL_JoystickGetHat(joystick_, 0) : 0;
            if (SDL_JoystickNumAxes(joystick_) >= 2) {
                state.axisX = SDL_JoystickGetAxis(joystick_, 0);
                state.axisY = SDL_JoystickGetAxis(joystick_, 1);
            }
            state.button0 =
                SDL_JoystickNumButtons(joystick_) > 0 && SDL_JoystickGetButton(joystick_, 0) != 0;
            snapshot.pad |= PadBitsFromJoystick(state);
        }
        return snapshot;
    }

    bool LiveKeyDown(int keyCode) override {
        const int scancode = ScancodeForKeyCode(keyCode);
        int keyCount = 0;
        const Uint8* keys = SDL_GetKeyboardState(&keyCount);
        return scancode >= 0 && scancode < keyCount && keys[scancode] != 0;
    }

    void Present() override {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const BackBufferBlit& blit = BackBufferContent();
        // The game draws one picture stretched over the whole back buffer. Whatever size the
        // window has been given (resized, full screen), the picture is shown at the largest whole
        // multiple of its own size that fits, centred on black, so its pixels stay square.
        if (const Image* image = ImageGet(blit.image); image && UploadTexture(*image)) {
            int outWidth = 0, outHeight = 0;
            SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
            const PictureRect fit = FitPicture(image->width, image->height, outWidth, outHeight);
            const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
            SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        }
        SDL_RenderPresent(renderer_);
    }

    int32_t Clock() override { return ClockFromMicroseconds(SteadyMicroseconds()); }

    // Sleeps for most of the wait and spins only for the last fraction of a millisecond: a wait
    // that spins throughout burns a whole core for nothing the player can see.
    void WaitUntilElapsed(int32_t since, int32_t ms) override {
        constexpr int64_t SpinMicroseconds = 200;
        for (;;) {
            const int64_t nowUs = SteadyMicroseconds();
            const int32_t elapsed = ClockElapsed(ClockFromMicroseconds(nowUs), since);
            if (elapsed >= ms) return;
            const int64_t remainingUs = int64_t{ms - elapsed} * 1000 - nowUs % 1000;
            if (remainingUs > SpinMicroseconds) {
                std::this_thread::sleep_for(
                    std::chrono::microseconds(remainingUs - SpinMicroseconds));
            } else {
                std::this_thread::yield();
            }
        }
    }

    AudioDevice* Audio() override { return audio_.get(); }

    bool TakeFullScreenSwitch(bool* fullScreen) override {
        if (!fullScreenSwitched_) return false;
        fullScreenSwitched_ = false;
        *fullScreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        return true;
    }

   private:
    void KeyWentDown(const SDL_KeyboardEvent& key) {
        if (key.repeat != 0) return;
        const SDL_Scancode code = key.keysym.scancode;
        if ((key.keysym.mod & KMOD_ALT) != 0 &&
            (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
            SwitchFullScreen();
            return;
        }
        if (code == SDL_SCANCODE_F12) {
            SaveScreenshotOfPicture();
            return;
        }
        if (keysPressed_.size() == MaxKeysPressedKept) keysPressed_.pop_front();
        keysPressed_.push_back(code);
        taps_.pad |= PadBitForScancode(code);
        if (code == SDL_SCANCODE_ESCAPE) taps_.escape = true;
        if (code == SDL_SCANCODE_F2) taps_.f2 = true;
    }

    // Between the window and full screen at the desktop's resolution.
    void SwitchFullScreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "zq: cannot switch to %s: %s\n", full ? "a window" : "full screen",
                         SDL_GetError());
            return;
        }
        fullScreenSwitched_ = true;
    }

    bool UploadTexture(const Image& image) {
        if (!texture_ || textureWidth_ != image.width || textureHeight_ != image.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
            if (!texture_) return false;
            textureWidth_ = image.width;
            textureHeight_ = image.height;
        }
        return SDL_UpdateTexture(texture_, nullptr, image.pixels.data(), image.width * 4) == 0;
    }

    void SetIcon() {
        const base::Result<std::vector<uint8_t>> bytes =
            ReadAssetBytes(IconPath, MaxImageFileBytes);
        if (!bytes) return;
        base::Result<Image> decoded = DecodePng(bytes->data(), bytes->size());
        if (!decoded) return;
        Image& icon = *decoded;
        for (uint32_t& p : icon.pixels) {
            if ((p & 0xFFFFFF) == 0x008080) p = 0;  // the colour key is see-through here too
        }
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                               icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            SDL_SetWindowIcon(window_, surface);
            SDL_FreeSurface(surface);
        }
    }

    void OpenFirstInputDevice() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_IsGameController(i)) {
                controller_ = SDL_GameControllerOpen(i);
                if (controller_) return;
            }
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            joystick_ = SDL_JoystickOpen(i);
            if (joystick_) return;
        }
    }

    bool InstanceGone(SDL_JoystickID which) const {
        if (controller_) {
            return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == which;
        }
        return joystick_ && SDL_JoystickInstanceID(joystick_) == which;
    }

    void CloseInputDevices() {
        if (controller_) SDL_GameControllerClose(controller_);
        if (joystick_) SDL_JoystickClose(joystick_);
        controller_ = nullptr;
        joystick_ = nullptr;
    }

    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    std::unique_ptr<AudioDevice> audio_;
    InputSnapshot taps_;           // what went down since the last sample
    std::deque<int> keysPressed_;  // scancodes, for TakeKeysPressed
    bool quitAsked_ = false;       // the window was asked to close
    bool fullScreenSwitched_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend() {
    return std::make_unique<SdlBackend>();
}

}  // namespace plat::detail
