// What the platform changes from one pass of play to the next, as a value: saved from the current
// context and restored into it, so that a game can go back to a pass and play on from there (the
// page's seek from snapshots, a session's snapshot). Restoring and playing on gives exactly the
// inputs, random numbers and clock readings that the first playing gave from that pass.
//
// Between passes no asset file is open (the game opens and reads its files while it loads, and
// closes them before the pass ends), so a play state holds no file; the images, sounds and open
// archives, which change only as the game loads, are not part of it either: a game restored to an
// earlier pass keeps what it has loaded since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "base/replay.h"
#include "platform/backend.h"

namespace plat {

struct PlayState {
    std::mt19937 generator;                  // the one seeded generator
    detail::InputSnapshot current;           // the input of the pass in progress
    bool playing = false;                    // input comes from a replay
    std::shared_ptr<const Replay> playback;  // that replay, shared, never copied
    size_t playbackStep = 0;                 // where in it the next pass reads
    uint32_t playbackUsed = 0;
    bool recording = false;
    Replay recorded;               // the steps recorded so far
    std::optional<int32_t> clock;  // the headless back end's virtual clock; none for a real one
    int64_t passNumber = 0;        // the passes counted since start-up (sound events' stamp)
    size_t soundEvents = 0;        // how many sound events had been logged
};

PlayState SavePlayState();
// The sound log goes back to its length when saved if it has grown since (the events of later
// passes are forgotten); a log that has been cleared since stays as it is.
void RestorePlayState(const PlayState& state);

}  // namespace plat
