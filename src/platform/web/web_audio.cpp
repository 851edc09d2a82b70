// Each sound is fetched in the background and decoded once by the browser; the voices rule is the
// desktop's: a sound has as many voices as buffers, used in turn, so rapid repeats overlap up to
// that count and then cut the oldest. The audio context itself starts on the page's first key or
// click (browsers allow sound only after a gesture); until then, and until a sound has arrived,
// a play is silent and nothing waits for it.
#include "platform/web/web_audio.h"

#include "platform/web/web_js.h"

namespace plat::detail {

std::string WebSoundUrl(const char* path) {
    std::string url(path != nullptr ? path : "");
    for (char& c : url) {
        if (c == '\\') c = '/';
    }
    const size_t dot = url.rfind('.');
    const size_t slash = url.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) url.resize(dot);
    return url + WebSoundExtension;
}

namespace {

class WebAudioDevice final : public AudioDevice {
   public:
    ~WebAudioDevice() override { zqAudioReleaseAll(); }

    // The page carries no WAV bytes; every sound comes through LoadByPath.
    int Load(const std::vector<uint8_t>&, int) override { return -1; }
    bool FetchesItsOwnSounds() const override { return true; }
    int LoadByPath(const char* path, int buffers) override {
        const std::string url = WebSoundUrl(path);
        // Asset paths stay inside the game's folder, here the site's.
        if (url.front() == '/' || url.find("..") != std::string::npos ||
            url.find(':') != std::string::npos)
            return -1;
        return zqAudioLoad(url.c_str(), buffers);
    }
    void Play(int id, bool loop) override { zqAudioPlay(id, loop ? 1 : 0); }
    void Stop(int id) override { zqAudioStop(id); }
};

}  // namespace

std::unique_ptr<AudioDevice> OpenWebAudioDevice() {
    return std::make_unique<WebAudioDevice>();
}

}  // namespace plat::detail
