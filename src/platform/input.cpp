// The input of each pass: taken once when messages are pumped, from the devices or from a replay,
// and recorded if asked; every read during the pass sees the same snapshot. All of it is the
// current context's (context.h).
#include <memory>

#include "base/replay.h"
#include "platform/backend.h"
#include "platform/context.h"
#include "platform/input_map.h"
#include "platform/platform.h"

namespace plat {

namespace {

detail::InputState& Input() {
    return CurrentContext().input;
}

detail::InputSnapshot NextFromReplay(detail::InputState& input) {
    const std::vector<ReplayStep>& steps = input.playback->steps;
    while (input.playbackStep < steps.size() &&
           input.playbackUsed >= steps[input.playbackStep].count) {
        ++input.playbackStep;
        input.playbackUsed = 0;
    }
    if (input.playbackStep >= steps.size()) return {};
    const ReplayStep& step = steps[input.playbackStep];
    ++input.playbackUsed;
    return {step.pad, step.escape, step.f2};
}

void Record(Replay& recorded, const detail::InputSnapshot& snapshot) {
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
    InputState& input = Input();
    input.live = &backend;
    input.current = {};
}

void InputBeginPass() {
    InputState& input = Input();
    if (input.playing) {
        input.current = NextFromReplay(input);
    } else {
        input.current = input.live != nullptr ? input.live->LiveInput() : detail::InputSnapshot{};
    }
    if (input.recording) Record(input.recorded, input.current);
}

void InputEnd() {
    InputState& input = Input();
    input.live = nullptr;
    input.current = {};
    input.playing = false;
    input.recording = false;
}

}  // namespace detail

void PlayReplay(const Replay& replay) {
    detail::InputState& input = Input();
    input.playback = std::make_shared<const Replay>(replay);
    input.playing = true;
    input.playbackStep = 0;
    input.playbackUsed = 0;
}

void StartRecording(uint32_t seed) {
    detail::InputState& input = Input();
    input.recorded = Replay{};
    input.recorded.seed = seed;
    input.recorded.rules = base::RulesVersion;
    input.recording = true;
}

const Replay& RecordedReplay() {
    return Input().recorded;
}

uint32_t ReadPadState(int selector) {
    // The keyboard (0x1000) and the first controller (0x1) are merged into one mask.
    return (selector & 0x1001) != 0 ? Input().current.pad : 0;
}

int KeyDown(int keyCode) {
    const detail::InputState& input = Input();
    if (keyCode == KeyEscape) return input.current.escape ? 1 : 0;
    if (keyCode == KeyF2) return input.current.f2 ? 1 : 0;
    if (input.playing) return 0;
    return input.live != nullptr && input.live->LiveKeyDown(keyCode) ? 1 : 0;
}

}  // namespace plat
