// The input of each pass: taken once when messages are pumped, from the devices or from a replay,
// and recorded if asked; every read during the pass sees the same snapshot.
#include "base/replay.h"
#include "platform/backend.h"
#include "platform/input_map.h"
#include "platform/platform.h"

namespace plat {

namespace {

detail::InputSnapshot current;
// The back end of the live input, from InputStart to InputEnd.
detail::Backend* live = nullptr;

bool playing = false;
Replay playback;
size_t playbackStep = 0;
uint32_t playbackUsed = 0;  // passes used of the current step

bool recording = false;
Replay recorded;

detail::InputSnapshot NextFromReplay() {
    while (playbackStep < playback.steps.size() &&
           playbackUsed >= playback.steps[playbackStep].count) {
        ++playbackStep;
        playbackUsed = 0;
    }
    if (playbackStep >= playback.steps.size()) return {};
    const ReplayStep& step = playback.steps[playbackStep];
    ++playbackUsed;
    return {step.pad, step.escape, step.f2};
}

void Record(const detail::InputSnapshot& snapshot) {
    if (!recorded.steps.empty()) {
        ReplayStep& last = recorded.steps.back();
        if (last.pad == snapshot.pad && last.escape == snapshot.escape && last.f2 == snapshot.f2 &&
            last.count < 0xFFFFFFFFu) {
            ++last.count;
            return;
        }
    }
    recorded.steps.push_back({1, snapshot.pad, snapshot.escape, snapshot.f2});
}

}  // namespace

namespace detail {

void InputStart(Backend& backend) {
    live = &backend;
    current = {};
}

void InputBeginPass() {
    if (playing) {
        current = NextFromReplay();
    } else {
        current = live != nullptr ? live->LiveInput() : detail::InputSnapshot{};
    }
    if (recording) Record(current);
}

void InputEnd() {
    live = nullptr;
    current = {};
    playing = false;
    recording = false;
}

}  // namespace detail

void PlayReplay(const Replay& replay) {
    playback = replay;
    playing = true;
    playbackStep = 0;
    playbackUsed = 0;
}

void StartRecording(uint32_t seed) {
    recorded = Replay{};
    recorded.seed = seed;
    recorded.rules = base::RulesVersion;
    recording = true;
}

const Replay& RecordedReplay() {
    return recorded;
}

uint32_t ReadPadState(int selector) {
    // The keyboard (0x1000) and the first controller (0x1) are merged into one mask.
    return (selector & 0x1001) != 0 ? current.pad : 0;
}

int KeyDown(int keyCode) {
    if (keyCode == KeyEscape) return current.escape ? 1 : 0;
    if (keyCode == KeyF2) return current.f2 ? 1 : 0;
    if (playing) return 0;
    return live != nullptr && live->LiveKeyDown(keyCode) ? 1 : 0;
}

}  // namespace plat
