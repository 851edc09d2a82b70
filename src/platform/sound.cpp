// Sounds: loaded from WAV files through the file layer and played on the back end's sound device
// when there is one. Every play and stop is logged with its pass number, so a headless run can
// show what a player would have heard.
#include <cstring>
#include <vector>

#include "base/size_limits.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/rules_only.h"

namespace plat {

namespace {

struct Sound {
    int deviceId = -1;  // -1: no device, the sound is silent
};

std::vector<Sound> sounds;
// The file bytes of every sound loaded, counted with or without a device so that a headless run
// refuses the same sounds a player's would.
int64_t soundBytesHeld = 0;
std::vector<SoundEvent> events;
bool logging = true;
// The back end whose sound device plays, from SoundsStart to SoundsEnd.
detail::Backend* soundBackend = nullptr;
// The pass of the main loop that stamps events (1 = the first).
int64_t passNumber = 0;

bool LooksLikeWav(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// Rules-only play reads no sound: it decides as LoadSound does from the whole file, but from the
// file's size and its first bytes. The handles come out the same (only a file whose header
// promises a WAV its body does not hold would differ, and no rule depends on a sound).
bool SoundFileSize(const char* path, int64_t* size) {
    *size = FileSize(path);
    if (*size < 0 || *size > MaxSoundFileBytes) return false;
    const int handle = OpenFile(path, 0);
    if (handle == 0) return false;
    std::vector<uint8_t> head(12);
    const int64_t got = ReadFile(head.data(), static_cast<int64_t>(head.size()), handle);
    CloseFile(handle);
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return LooksLikeWav(head);
}

bool Known(int sound) {
    return sound >= 0 && static_cast<size_t>(sound) < sounds.size();
}

detail::AudioDevice* Device() {
    return soundBackend ? soundBackend->Audio() : nullptr;
}

}  // namespace

int LoadSound(const char* path, int buffers, int /*volume*/) {
    detail::AudioDevice* device = Device();
    buffers = buffers < 1 ? 1 : buffers;
    Sound sound;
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
        base::Result<std::vector<uint8_t>> read = detail::ReadAssetBytes(path, MaxSoundFileBytes);
        if (!read || !LooksLikeWav(*read)) return -1;
        bytes = std::move(*read);
        size = static_cast<int64_t>(bytes.size());
    }
    if (size > MaxHeldSoundBytes - soundBytesHeld) return -1;
    if (device) {
        sound.deviceId = device->Load(bytes, buffers);
        if (sound.deviceId < 0) return -1;
    }
    sounds.push_back(sound);
    soundBytesHeld += size;
    return static_cast<int>(sounds.size() - 1);
}

int PlaySound(int sound, int playType, int /*fromStart*/) {
    if (!Known(sound)) return -1;
    if (logging) events.push_back({passNumber, sound, true, playType});
    detail::AudioDevice* device = Device();
    if (device && sounds[sound].deviceId >= 0) device->Play(sounds[sound].deviceId, playType == 3);
    return 0;
}

int StopSound(int sound) {
    if (!Known(sound)) return -1;
    if (logging) events.push_back({passNumber, sound, false, 0});
    detail::AudioDevice* device = Device();
    if (device && sounds[sound].deviceId >= 0) device->Stop(sounds[sound].deviceId);
    return 0;
}

const std::vector<SoundEvent>& SoundEvents() {
    return events;
}

void SetSoundLogging(bool on) {
    logging = on;
    if (!on) events = {};
}

namespace detail {

void SoundsStart(Backend& backend) {
    soundBackend = &backend;
    passNumber = 0;
}

void SoundsBeginPass() {
    ++passNumber;
}

void SoundsEnd() {
    sounds.clear();
    soundBytesHeld = 0;
    soundBackend = nullptr;
}

}  // namespace detail

}  // namespace plat
