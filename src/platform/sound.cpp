// Sounds: loaded from WAV files through the file layer and played on the back end's sound device
// when there is one. Every play and stop is logged with its pass number, so a headless run can
// show what a player would have heard.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/size_limits.h"
#include "platform/backend.h"
#include "platform/context.h"
#include "platform/files.h"
#include "platform/pass_view.h"
#include "platform/platform.h"
#include "platform/rules_only.h"

namespace plat {

namespace {

detail::SoundState& Sounds() {
    return CurrentContext().sound;
}

bool LooksLikeWav(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// Rules-only play reads no sound: it decides as LoadSound does from the whole file, but from the
// file's size and its first bytes. The handles come out the same (only a file whose header
// promises a WAV its body does not hold would differ, and no rule depends on a sound).
struct SoundOutcome {
    bool loads = false;
    int64_t size = 0;
};

SoundOutcome LookAtSoundFile(const char* path) {
    const int handle = detail::OpenFileUnkept(path);
    if (handle == 0) return {};
    const int64_t size = OpenFileSize(handle);
    std::vector<uint8_t> head(12);
    const int64_t got = ReadFile(head.data(), static_cast<int64_t>(head.size()), handle);
    CloseFile(handle);
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return {size >= 0 && size <= MaxSoundFileBytes && LooksLikeWav(head), size};
}

// What a sound file's look gave is kept for the whole process under the file's location, as a
// picture's decode is (image_load.cpp): a worker that judges many runs opens each sound once, not
// once a game.
struct SoundOutcomes {
    std::mutex lock;
    std::unordered_map<std::string, SoundOutcome> byLocation;
};

SoundOutcomes& KeptOutcomes() {
    static SoundOutcomes outcomes;
    return outcomes;
}

bool SoundFileSize(const char* path, int64_t* size) {
    const std::string location = detail::AssetLocation(path);
    SoundOutcomes& kept = KeptOutcomes();
    SoundOutcome outcome;
    bool known = false;
    if (!location.empty()) {
        const std::lock_guard<std::mutex> guard(kept.lock);
        const auto found = kept.byLocation.find(location);
        known = found != kept.byLocation.end();
        if (known) outcome = found->second;
    }
    if (!known) {
        outcome = LookAtSoundFile(path);
        const std::lock_guard<std::mutex> guard(kept.lock);
        if (!location.empty() &&
            static_cast<int64_t>(kept.byLocation.size()) < MaxKeptSoundOutcomes) {
            kept.byLocation.emplace(location, outcome);
        }
    }
    *size = outcome.size;
    return outcome.loads;
}

bool Known(const detail::SoundState& state, int sound) {
    return sound >= 0 && static_cast<size_t>(sound) < state.sounds.size();
}

detail::AudioDevice* Device(const detail::SoundState& state) {
    return state.backend ? state.backend->Audio() : nullptr;
}

}  // namespace

int LoadSound(const char* path, int buffers, int /*volume*/) {
    detail::SoundState& state = Sounds();
    std::vector<detail::SoundSlot>& sounds = state.sounds;
    detail::AudioDevice* device = Device(state);
    buffers = buffers < 1 ? 1 : buffers;
    detail::SoundSlot sound;
    if (device && device->FetchesItsOwnSounds()) {
        // The handle is given at once; the sound plays once it has arrived, and until then (or if
        // it never does) a play is silent, as a sound with no device is.
        sound.deviceId = device->LoadByPath(path, buffers);
        if (sound.deviceId < 0) return -1;
        sounds.push_back(sound);
        return static_cast<int>(sounds.size() - 1);
    }
    std::vector<uint8_t> bytes;
    int64_t size = 0;
    if (RulesOnly()) {
        if (!SoundFileSize(path, &size)) return -1;
    } else {
        base::Result<std::vector<uint8_t>> read =
            detail::ReadAssetBytes(path, MaxSoundFileBytes, detail::KeepBytes::No);
        if (!read || !LooksLikeWav(*read)) return -1;
        bytes = std::move(*read);
        size = static_cast<int64_t>(bytes.size());
    }
    if (size > MaxHeldSoundBytes - state.bytesHeld) return -1;
    if (device) {
        sound.deviceId = device->Load(bytes, buffers);
        if (sound.deviceId < 0) return -1;
    }
    sounds.push_back(sound);
    state.bytesHeld += size;
    return static_cast<int>(sounds.size() - 1);
}

int PlaySound(int sound, int playType, int /*fromStart*/) {
    detail::SoundState& state = Sounds();
    if (!Known(state, sound)) return -1;
    if (state.logging) state.events.push_back({state.passNumber, sound, true, playType});
    detail::AudioDevice* device = Device(state);
    const int deviceId = state.sounds[sound].deviceId;
    if (device && deviceId >= 0 && state.heard) device->Play(deviceId, playType == 3);
    return 0;
}

int StopSound(int sound) {
    detail::SoundState& state = Sounds();
    if (!Known(state, sound)) return -1;
    if (state.logging) state.events.push_back({state.passNumber, sound, false, 0});
    detail::AudioDevice* device = Device(state);
    const int deviceId = state.sounds[sound].deviceId;
    if (device && deviceId >= 0 && state.heard) device->Stop(deviceId);
    return 0;
}

void SetSoundsHeard(bool heard) {
    Sounds().heard = heard;
}

void SilenceSounds() {
    const detail::SoundState& state = Sounds();
    detail::AudioDevice* device = Device(state);
    if (!device) return;
    for (const detail::SoundSlot& sound : state.sounds) {
        if (sound.deviceId >= 0) device->Stop(sound.deviceId);
    }
}

const std::vector<SoundEvent>& SoundEvents() {
    return Sounds().events;
}

void SetSoundLogging(bool on) {
    detail::SoundState& state = Sounds();
    state.logging = on;
    if (!on) state.events = {};
}

namespace detail {

void SoundsStart(Backend& backend) {
    SoundState& state = Sounds();
    state.backend = &backend;
    state.passNumber = 0;
    state.heard = true;
}

void SoundsBeginPass() {
    ++Sounds().passNumber;
}

void SoundsEnd() {
    SoundState& state = Sounds();
    state.sounds.clear();
    state.bytesHeld = 0;
    state.backend = nullptr;
}

}  // namespace detail

}  // namespace plat
