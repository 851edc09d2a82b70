// Each sound gets channels of its own, one per buffer, used in turn: a new play restarts the
// oldest of them, so rapid repeats overlap up to the buffer count and then cut the oldest.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <vector>

namespace plat::detail {

namespace {

// The sound owns the mixer channels firstChannel to firstChannel + channelCount - 1. nextChannel
// is the offset within them that the next play takes.
struct MixerSound {
    Mix_Chunk* chunk = nullptr;
    int firstChannel = 0;
    int channelCount = 1;
    int nextChannel = 0;
};

class MixerDevice final : public AudioDevice {
   public:
    // Every channel is halted before the chunks are freed; the mixer and the audio subsystem
    // opened in OpenMixerDevice are closed after that.
    ~MixerDevice() override {
        Mix_HaltChannel(-1);
        for (MixerSound& sound : sounds_) Mix_FreeChunk(sound.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Each load places its channels after all earlier ones and grows the mixer to the total. For
    // example, loads with 2 and then 3 buffers get channels 0–1 and 2–4, for 5 in all. Handles are
    // indexes into sounds_ in load order. A failed load returns -1 and takes no channels.
    int Load(const std::vector<uint8_t>& wav, int buffers) override {
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        if (rw == nullptr) return -1;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
        if (chunk == nullptr) return -1;
        MixerSound sound{chunk, channelsInUse_, buffers, 0};
        channelsInUse_ += buffers;
        Mix_AllocateChannels(channelsInUse_);
        sounds_.push_back(sound);
        return static_cast<int>(sounds_.size() - 1);
    }

    // Channels are taken round robin: with channelCount 3, successive plays use offsets 0, 1, 2,
    // 0, and so on. A loop count of -1 repeats the sound until it is stopped.
    void Play(int id, bool loop) override {
        MixerSound& sound = sounds_[id];
        const int channel = sound.firstChannel + sound.nextChannel;
        sound.nextChannel = (sound.nextChannel + 1) % sound.channelCount;
        Mix_PlayChannel(channel, sound.chunk, loop ? -1 : 0);
    }

    void Stop(int id) override {
        const MixerSound& sound = sounds_[id];
        for (int i = 0; i < sound.channelCount; ++i) Mix_HaltChannel(sound.firstChannel + i);
    }

   private:
    std::vector<MixerSound> sounds_;
    int channelsInUse_ = 0;
};

}  // namespace

// Starting from zero channels makes channelsInUse_ match the mixer's channel count. If the mixer
// cannot open, the audio subsystem is shut again and nullptr is returned.
std::unique_ptr<AudioDevice> OpenMixerDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(0);
    return std::make_unique<MixerDevice>();
}

}  // namespace plat::detail
