// The platform front: configuration collected before start-up, the choice of back end, and the
// operations that only forward to it.
#include "platform/platform.h"

#include <chrono>
#include <random>

#include "compositor/compositor.h"
#include "platform/backend.h"
#include "platform/files.h"

namespace plat {

namespace {

Backend selectedBackend = Backend::Sdl;
detail::WindowConfig windowConfig;
std::unique_ptr<detail::Backend> active;

std::mt19937 generator(1);

}  // namespace

namespace detail {

void Backend::RunLoop(bool (*pass)(), void (*finish)()) {
    while (pass()) {
    }
    finish();
}

}  // namespace detail

void SelectBackend(Backend backend) {
    selectedBackend = backend;
}
Backend CurrentBackend() {
    return selectedBackend;
}

void SetLogOutput(int enabled) {
    windowConfig.log = enabled != 0;
}
void SelectDisplay(int display) {
    windowConfig.display = display;
}
void SetFullScreenResolutionMode(int mode) {
    windowConfig.fullScreenResolutionMode = mode;
}
void SetWindowMode(int windowed) {
    windowConfig.windowed = windowed != 0;
}
void SetWindowCaption(const char* utf8Caption) {
    windowConfig.caption = utf8Caption;
}
void SetScreenMode(int width, int height, int /*bitsPerPixel*/, int /*refreshRate*/) {
    windowConfig.width = width;
    windowConfig.height = height;
}
void SetWindowIcon(int resourceId) {
    windowConfig.iconResource = resourceId;
}

int InitPlatform() {
    if (active) return 0;
    const bool headless =
        selectedBackend == Backend::Headless || selectedBackend == Backend::RulesOnly;
    std::unique_ptr<detail::Backend> backend =
        headless ? detail::MakeHeadlessBackend() : detail::MakeWindowBackend();
    if (backend->Init(windowConfig) != 0) return -1;
    detail::SetDrawingOff(selectedBackend == Backend::RulesOnly);
    active = std::move(backend);
    detail::InputStart(*active);
    detail::SoundsStart(*active);
    return 0;
}

int PumpMessages() {
    if (!active) return -1;
    detail::SoundsBeginPass();
    const int result = active->Pump();
    detail::InputBeginPass();
    return result;
}

bool TakeFullScreenSwitch(bool* fullScreen) {
    return active && active->TakeFullScreenSwitch(fullScreen);
}

void EndPlatform() {
    detail::SoundsEnd();
    detail::ImagesReleaseAll();
    detail::CloseAllFiles();
    detail::InputEnd();
    active.reset();
}

void RunMainLoop(bool (*pass)(), void (*finish)()) {
    if (active) {
        active->RunLoop(pass, finish);
        return;
    }
    // No back end (the platform was not started): the passes end at once through PumpMessages.
    while (pass()) {
    }
    finish();
}

void PresentFrame() {
    if (active) active->Present();
}

int32_t MillisecondClock() {
    if (active) return active->Clock();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() &
                                0x7FFFFFFF);
}

void WaitUntilElapsed(int32_t since, int32_t ms) {
    if (active) active->WaitUntilElapsed(since, ms);
}

void SeedRandom(uint32_t seed) {
    generator.seed(seed);
}

int RandomInteger(int n) {
    if (n <= 0) return 0;
    // Rejection keeps every value of 0..n equally likely, the same way on every machine.
    const uint32_t range = static_cast<uint32_t>(n) + 1;
    const uint32_t limit = static_cast<uint32_t>((uint64_t{1} << 32) / range * range - 1);
    uint32_t value;
    do {
        value = static_cast<uint32_t>(generator());
    } while (value > limit);
    return static_cast<int>(value % range);
}

}  // namespace plat
