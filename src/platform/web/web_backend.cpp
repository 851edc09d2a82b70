// The web page: the 320x240 picture on a canvas, the browser's keyboard (by physical key) and
// game controllers for input, Web Audio for sound. The browser drives the passes, one per display
// frame from requestAnimationFrame, so the page never blocks; the passes keep the game's pace of
// one per 16 ms on any display by a due-time schedule (pass_schedule.h).
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "compositor/compositor.h"
#include "platform/backend.h"
#include "platform/input_map.h"
#include "platform/pass_schedule.h"
#include "platform/platform.h"
#include "platform/rules_only.h"
#include "platform/web/watch_pace.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_js.h"
#include "platform/web/web_keys.h"

namespace plat::detail {

namespace {

// The same reading as the headless clock's at start, for the test hook's virtual clock.
constexpr int32_t VirtualClockStart = 100000;

class WebBackend;
// The back end whose run the display frames drive. The schedule of display frames outlives a
// back end: a watched run started again in the same page takes it over (RunLoop).
WebBackend* driving = nullptr;
bool frameLoopScheduled = false;
bool mainUnwound = false;

int32_t WrapClock(double ms) {
    return static_cast<int32_t>(static_cast<int64_t>(ms) & 0x7FFFFFFF);
}

// 0xAARRGGBB words (bytes B, G, R, A in memory) to the canvas's R, G, B, A bytes, opaque.
void ToCanvasBytes(const std::vector<uint32_t>& argb, std::vector<uint32_t>* rgba) {
    rgba->resize(argb.size());
    uint32_t* out = rgba->data();
    for (uint32_t p : argb) {
        *out++ = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

class WebBackend final : public Backend {
   public:
    ~WebBackend() override {
        if (driving == this) driving = nullptr;
        audio_.reset();
    }

    // The window settings (size, full screen, display) mean nothing in a page: the page scales the
    // picture to fit and offers full screen itself. They are kept in data.dat all the same.
    int Init(const WindowConfig&) override {
        for (const WebPadKey& key : WebPadKeys()) zqInputWatchKey(key.code);
        for (const WebGameKey& key : WebGameKeys()) zqInputWatchKey(key.code);
        virtualClock_ = zqPageVirtualClock() != 0;
        passesPerFrame_ = virtualClock_ ? zqPagePassesPerFrame() : 1;
        if (passesPerFrame_ < 1) passesPerFrame_ = 1;
        audio_ = OpenWebAudioDevice();
        web::CurrentWatchPace().passesRun = 0;
        return 0;
    }

    // A page has no window to close: the run ends by Escape or the game's own way out. Every
    // pass pumps once: the count of this run's passes, which a watched run's pace follows.
    int Pump() override {
        ++web::CurrentWatchPace().passesRun;
        return 0;
    }

    InputSnapshot LiveInput() override {
        InputSnapshot snapshot;
        for (const WebPadKey& key : WebPadKeys()) {
            if (zqInputKeyHeld(key.code)) snapshot.pad |= key.bit;
        }
        snapshot.escape = zqInputKeyHeld("Escape") != 0;
        snapshot.f2 = zqInputKeyHeld("F2") != 0;
        int32_t pad[7] = {};
        if (zqInputReadGamepad(pad)) {
            ControllerState state;
            state.dpadUp = pad[0] != 0;
            state.dpadDown = pad[1] != 0;
            state.dpadLeft = pad[2] != 0;
            state.dpadRight = pad[3] != 0;
            state.buttonSouth = pad[4] != 0;
            state.leftX = pad[5];
            state.leftY = pad[6];
            snapshot.pad |= PadBitsFromController(state);
        }
        // A key that went down and up since the last sample has now been seen once.
        zqInputSampleTaken();
        zqPageInputSampled(snapshot.pad);
        return snapshot;
    }

    bool LiveKeyDown(int keyCode) override {
        const char* code = WebCodeForKeyCode(keyCode);
        return code != nullptr && zqInputKeyHeld(code) != 0;
    }

    void Present() override {
        // Passes skipped over (a seek in a watched run) draw nothing and show nothing.
        if (RulesOnly()) return;
        const BackBufferBlit& blit = BackBufferContent();
        const Image* image = ImageGet(blit.image);
        if (image == nullptr || image->pixels.empty()) {
            zqCanvasPresent(nullptr, 0, 0);
            return;
        }
        ToCanvasBytes(image->pixels, &canvasPixels_);
        zqCanvasPresent(reinterpret_cast<const uint8_t*>(canvasPixels_.data()), image->width,
                        image->height);
    }

    int32_t Clock() override {
        return virtualClock_ ? virtualNow_ : WrapClock(emscripten_get_now());
    }

    // Never blocks: the wait is between display frames (AnimationFrame). The virtual clock moves
    // on by what the wait asks for, as the headless one does.
    void WaitUntilElapsed(int32_t since, int32_t ms) override {
        if (virtualClock_ && ClockElapsed(virtualNow_, since) < ms) {
            virtualNow_ = static_cast<int32_t>((static_cast<uint32_t>(since) + ms) & 0x7FFFFFFFu);
        }
    }

    AudioDevice* Audio() override { return audio_.get(); }

    // The first run never returns: the browser calls back once per display frame and each call
    // runs a pass when one is due, while the program's stack unwinds to the browser's event loop.
    // A later run (a watched replay started again, from a call of the page's) takes over the
    // display frames and returns at once. The run's end (finish) tears everything down, this back
    // end included.
    void RunLoop(bool (*pass)(), void (*finish)()) override {
        pass_ = pass;
        finish_ = finish;
        driving = this;
        zqPageLoopStarted();
        if (!frameLoopScheduled) {
            frameLoopScheduled = true;
            emscripten_request_animation_frame_loop(&WebBackend::OnAnimationFrame, nullptr);
        }
        if (!mainUnwound) {
            mainUnwound = true;
            emscripten_unwind_to_js_event_loop();
        }
    }

   private:
    static EM_BOOL OnAnimationFrame(double now, void*) {
        const bool goOn = driving != nullptr && driving->AnimationFrame(now);
        if (!goOn) frameLoopScheduled = false;
        return goOn ? EM_TRUE : EM_FALSE;
    }

    // false once the run has ended; `this` is gone then.
    bool AnimationFrame(double now) {
        web::WatchPace& pace = web::CurrentWatchPace();
        // The virtual clock has no real pace to keep: it runs its passes in every frame.
        int passes = virtualClock_ ? passesPerFrame_ : PassesDue(&schedule_, now);
        if (pace.skipTo >= 0) return SkipAhead(&pace);
        passes *= pace.speed;
        for (int i = 0; i < passes; ++i) {
            if (pace.stopAt >= 0 && pace.passesRun >= pace.stopAt) {
                pace.speed = 0;
                pace.stopAt = -1;
                break;
            }
            if (HeldAtEnd(&pace)) break;
            if (!RunPass()) return false;
        }
        HeldAtEnd(&pace);
        if (pace.betweenPasses != nullptr) pace.betweenPasses();
        // The page's work may have ended the run (it never should); the frames stop with it.
        return driving != nullptr;
    }

    // A watched run at its last pass stays there, paused, and the page hears once that it has
    // been played to its end; it still runs, so a seek can take it anywhere.
    static bool HeldAtEnd(web::WatchPace* pace) {
        if (pace->endAt < 0 || pace->passesRun < pace->endAt) {
            pace->endReported = false;
            return false;
        }
        pace->speed = 0;
        if (!pace->endReported) {
            pace->endReported = true;
            zqPageRunEnded();
        }
        return true;
    }

    // Every pass before the chosen one with the rules alone, silent; the chosen one drawn.
    bool SkipAhead(web::WatchPace* pace) {
        const int64_t target = pace->skipTo;
        pace->skipTo = -1;
        if (!PlayUnseenTo(target - 1, web::UnseenSound::Silenced)) return false;
        return pace->passesRun >= target || RunPass();
    }

   public:
    // false once the run has ended; `this` is gone then.
    bool PlayUnseenTo(int64_t pass, web::UnseenSound sound) {
        const web::WatchPace& pace = web::CurrentWatchPace();
        if (pace.passesRun >= pass) return true;
        if (sound == web::UnseenSound::Silenced) zqAudioSilence(1);
        zqAudioUnheard(1);
        SetDrawingOff(true);
        while (pace.passesRun < pass) {
            if (!RunPass()) return false;
        }
        SetDrawingOff(false);
        zqAudioUnheard(0);
        zqAudioSilence(0);
        return true;
    }

    // false once the run has ended; `this` is gone then.
    bool RunPass() {
        const bool goOn = pass_();
        // A save written in the pass is stored before anything else can happen.
        zqFilesPersistChanged();
        if (goOn) return true;
        // Returning false stops the callbacks; finish ends the platform, and this back end is
        // destroyed with it. The display frames stop with it unless another run takes them over.
        void (*finish)() = finish_;
        driving = nullptr;
        SetDrawingOff(false);
        zqAudioUnheard(0);
        zqAudioSilence(0);
        finish();
        zqFilesPersistChanged();
        zqPageRunEnded();
        return false;
    }

   private:
    bool (*pass_)() = nullptr;
    void (*finish_)() = nullptr;
    PassSchedule schedule_;
    bool virtualClock_ = false;
    int passesPerFrame_ = 1;
    int32_t virtualNow_ = VirtualClockStart;
    std::vector<uint32_t> canvasPixels_;
    std::unique_ptr<AudioDevice> audio_;
};

}  // namespace

std::unique_ptr<Backend> MakeWebBackend() {
    return std::make_unique<WebBackend>();
}

// In the page the window is the web page.
std::unique_ptr<Backend> MakeWindowBackend() {
    return MakeWebBackend();
}

}  // namespace plat::detail

namespace plat::web {

bool PlayUnseenTo(int64_t pass, UnseenSound sound) {
    return detail::driving != nullptr && detail::driving->PlayUnseenTo(pass, sound);
}

bool PlayShownPass() {
    return detail::driving != nullptr && detail::driving->RunPass();
}

}  // namespace plat::web

// The page fetches the archives into its folder (the sounds come later, one by one).
bool plat::DataIsDeliveredToWorkingFolder() {
    return true;
}
