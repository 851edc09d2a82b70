// The platform front: configuration collected before start-up, the choice of back end, and the
// operations that only forward to it.
#include "platform/platform.h"

#include <chrono>

#include "compositor/compositor.h"
#include "platform/backend.h"
#include "platform/context.h"
#include "platform/files.h"

namespace plat {

namespace detail {

// The plain loop: pass() runs until it returns false, and finish() then runs once, after the last
// pass.
void Backend::RunLoop(bool (*pass)(), void (*finish)()) {
    while (pass()) {
    }
    finish();
}

}  // namespace detail

// Only records the choice. It takes effect when InitPlatform next runs and reads selectedBackend.
void SelectBackend(Backend backend) {
    CurrentContext().selectedBackend = backend;
}
Backend CurrentBackend() {
    return CurrentContext().selectedBackend;
}

void SetLogOutput(int enabled) {
    CurrentContext().windowConfig.log = enabled != 0;
}
void SelectDisplay(int display) {
    CurrentContext().windowConfig.display = display;
}
void SetFullScreenResolutionMode(int mode) {
    CurrentContext().windowConfig.fullScreenResolutionMode = mode;
}
void SetWindowMode(int windowed) {
    CurrentContext().windowConfig.windowed = windowed != 0;
}
void SetWindowCaption(const char* utf8Caption) {
    CurrentContext().windowConfig.caption = utf8Caption;
}
// Only width and height reach the window configuration; the bit depth and refresh rate are
// ignored.
void SetScreenMode(int width, int height, int /*bitsPerPixel*/, int /*refreshRate*/) {
    detail::WindowConfig& config = CurrentContext().windowConfig;
    config.width = width;
    config.height = height;
}
void SetWindowIcon(int resourceId) {
    CurrentContext().windowConfig.iconResource = resourceId;
}

// A second call while a back end is active returns 0 and builds nothing. Headless and RulesOnly
// both use the headless back end, and RulesOnly also switches drawing off and keeps no pixels. If
// Init fails, -1 is returned and the new back end is destroyed with its unique_ptr, so
// context.active stays empty. Input and sounds start only once the back end is stored.
int InitPlatform() {
    Context& context = CurrentContext();
    if (context.active) return 0;
    const Backend selected = context.selectedBackend;
    const bool headless = selected == Backend::Headless || selected == Backend::RulesOnly;
    std::unique_ptr<detail::Backend> backend =
        headless ? detail::MakeHeadlessBackend() : detail::MakeWindowBackend();
    if (backend->Init(context.windowConfig) != 0) return -1;
    detail::SetDrawingOff(selected == Backend::RulesOnly);
    detail::SetKeepsNoPixels(selected == Backend::RulesOnly);
    context.active = std::move(backend);
    detail::InputStart(*context.active);
    detail::SoundsStart(*context.active);
    return 0;
}

// The sound pass begins before Pump, and the input pass begins after it, so this pass's input sees
// the messages just processed. Before InitPlatform this returns -1, which ends the loop.
int PumpMessages() {
    detail::Backend* active = CurrentContext().active.get();
    if (!active) return -1;
    detail::SoundsBeginPass();
    const int result = active->Pump();
    detail::InputBeginPass();
    return result;
}

// False when no back end is running.
bool TakeFullScreenSwitch(bool* fullScreen) {
    detail::Backend* active = CurrentContext().active.get();
    return active && active->TakeFullScreenSwitch(fullScreen);
}

// The back end is dropped last, after the sounds, images, files and input that were started on it.
void EndPlatform() {
    detail::SoundsEnd();
    detail::ImagesReleaseAll();
    detail::CloseAllFiles();
    detail::InputEnd();
    CurrentContext().active.reset();
}

void RunMainLoop(bool (*pass)(), void (*finish)()) {
    if (detail::Backend* active = CurrentContext().active.get()) {
        active->RunLoop(pass, finish);
        return;
    }
    // No back end (the platform was not started): the passes end at once through PumpMessages.
    while (pass()) {
    }
    finish();
}

// In the Unseen view nothing is presented. Without a back end nothing happens either.
void PresentFrame() {
    const Context& context = CurrentContext();
    if (context.passView == PassView::Unseen) return;
    if (detail::Backend* active = context.active.get()) active->Present();
}

// Without a back end the steady clock is masked to 31 bits, so it wraps as the header promises.
// For example, a count of 0x80000005 reads as 5, and ClockElapsed still measures across the wrap.
int32_t MillisecondClock() {
    if (detail::Backend* active = CurrentContext().active.get()) return active->Clock();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() &
                                0x7FFFFFFF);
}

// Only the Paced view waits; Unpaced and Unseen return at once.
void WaitUntilElapsed(int32_t since, int32_t ms) {
    const Context& context = CurrentContext();
    if (context.passView != PassView::Paced) return;
    if (detail::Backend* active = context.active.get()) active->WaitUntilElapsed(since, ms);
}

void SeedRandom(uint32_t seed) {
    CurrentContext().generator.seed(seed);
}

// Values above limit are redrawn so that the accepted range is a whole multiple of range. For n =
// 2, range is 3 and limit = 4294967295 / 3 * 3 - 1 = 4294967294, so only 4294967295 is rejected.
// For n = INT_MAX, range is 2^31 and the product is 2^32, which is why it is computed in 64 bits;
// limit is then 2^32 - 1 and nothing is rejected.
int RandomInteger(int n) {
    if (n <= 0) return 0;
    // Rejection keeps every value of 0..n equally likely, the same way on every machine.
    const uint32_t range = static_cast<uint32_t>(n) + 1;
    const uint32_t limit = static_cast<uint32_t>((uint64_t{1} << 32) / range * range - 1);
    std::mt19937& generator = CurrentContext().generator;
    uint32_t value;
    do {
        value = static_cast<uint32_t>(generator());
    } while (value > limit);
    return static_cast<int>(value % range);
}

}  // namespace plat
