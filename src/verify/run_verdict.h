// The verdict on a submitted run: the replay is played with the game's own task ring and rules,
// headless and without drawing, and the score is the one the rules gave, never one a client sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verify {

struct RunVerdict {
    enum class Status { Verified, Rejected } status;
    int64_t score = 0;
    int stage = 0;
    int64_t passes = 0;
    // Every pass played, from the session's start to the judged game's end (or the replay's):
    // the input after it was never played, so it is no part of the run.
    int64_t played = 0;
    int rules = 0;
    uint64_t seed = 0;
    std::string reason;  // reason: one line, set when rejected
};

constexpr int64_t MaxRunPasses = 2'000'000;

// Plays the replay text rules-only in a fresh session of its own on the calling thread (any
// number of threads may judge at once; the thread's current session is as it was). A run is one
// game of the session the replay holds, the one its header names (the first without a `game` line):
// from its GAME START on the title to game over, the ending, F2, or the replay's end; what follows
// it is never played. Score: that game's score as the game itself banks it at each stage clear
// (what a fresh data.dat holds after a session of that one game); stage: the furthest stage it
// reached. Rejected: the reader refuses the text (its own one-line message), other rules (the
// reason says which rules it needs), longer than MaxRunPasses, or a replay that never starts its
// game.
RunVerdict VerifyReplay(std::string_view replayText);

// The same, with the game's data looked for in dataFolder first (as zq's --data); the form above
// looks where the game does: the working directory, the program's folder, the installed data.
// Without the game's data no run can be judged, and every run is rejected, saying so.
RunVerdict VerifyReplay(std::string_view replayText, const std::string& dataFolder);

}  // namespace verify
