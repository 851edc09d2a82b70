// The window back end of a program built without one (the WebAssembly build that runs under
// node): it cannot be opened, so such a program runs only headless.
#include <cstdio>

#include "platform/backend.h"
#include "platform/platform.h"

namespace plat::detail {

namespace {

class NoWindowBackend final : public Backend {
   public:
    int Init(const WindowConfig&) override {
        std::fprintf(stderr, "zq: this build has no window; run it with --headless\n");
        return -1;
    }
    int Pump() override { return -1; }
    InputSnapshot LiveInput() override { return {}; }
    bool LiveKeyDown(int) override { return false; }
    void Present() override {}
    int32_t Clock() override { return 0; }
    void WaitUntilElapsed(int32_t, int32_t) override {}
    AudioDevice* Audio() override { return nullptr; }
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend() {
    return std::make_unique<NoWindowBackend>();
}

}  // namespace plat::detail

// Under node the game is started from a folder like the desktop's, and searches as it does.
bool plat::DataIsDeliveredToWorkingFolder() {
    return false;
}
