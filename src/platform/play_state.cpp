// Saving and restoring the current context's play state (play_state.h).
#include "platform/play_state.h"

#include "platform/context.h"

namespace plat {

// The generator and the replay and recording positions are copied whole. The clock is read only
// from an active back end and otherwise stays empty. The sound log is kept as a length, not as a
// copy of its events.
PlayState SavePlayState() {
    const Context& context = CurrentContext();
    const detail::InputState& input = context.input;
    PlayState state;
    state.generator = context.generator;
    state.current = input.current;
    state.playing = input.playing;
    state.playback = input.playback;
    state.playbackStep = input.playbackStep;
    state.playbackUsed = input.playbackUsed;
    state.recording = input.recording;
    state.recorded = input.recorded;
    if (context.active) state.clock = context.active->VirtualClock();
    state.passNumber = context.sound.passNumber;
    state.soundEvents = context.sound.events.size();
    return state;
}

// The clock is set only when a back end is active and the state holds a clock. Copying the
// generator back makes the following random numbers repeat those drawn after the save.
void RestorePlayState(const PlayState& state) {
    Context& context = CurrentContext();
    detail::InputState& input = context.input;
    context.generator = state.generator;
    input.current = state.current;
    input.playing = state.playing;
    input.playback = state.playback;
    input.playbackStep = state.playbackStep;
    input.playbackUsed = state.playbackUsed;
    input.recording = state.recording;
    input.recorded = state.recorded;
    if (context.active && state.clock) context.active->SetVirtualClock(*state.clock);
    context.sound.passNumber = state.passNumber;
    std::vector<SoundEvent>& events = context.sound.events;
    if (events.size() > state.soundEvents) events.resize(state.soundEvents);
}

}  // namespace plat
