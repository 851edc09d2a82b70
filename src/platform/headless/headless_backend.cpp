// The headless back end: no window, no devices. Its clock is virtual and only moves when the
// frame pacing waits, by exactly what the wait asks for, so every run is reproducible and costs
// no waiting.
#include "platform/backend.h"
#include "platform/platform.h"

namespace plat::detail {

namespace {

// A clock reading well past the first second since "boot", as a real machine's would be.
constexpr int32_t HeadlessClockStart = 100000;

class HeadlessBackend final : public Backend {
   public:
    int Init(const WindowConfig&) override { return 0; }
    int Pump() override { return 0; }
    InputSnapshot LiveInput() override { return {}; }
    bool LiveKeyDown(int) override { return false; }
    void Present() override {}
    int32_t Clock() override { return clock_; }
    void WaitUntilElapsed(int32_t since, int32_t ms) override {
        if (ClockElapsed(clock_, since) < ms) {
            clock_ = static_cast<int32_t>((static_cast<uint32_t>(since) + ms) & 0x7FFFFFFFu);
        }
    }
    AudioDevice* Audio() override { return nullptr; }
    std::optional<int32_t> VirtualClock() const override { return clock_; }
    void SetVirtualClock(int32_t reading) override { clock_ = reading; }

   private:
    int32_t clock_ = HeadlessClockStart;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

}  // namespace plat::detail
