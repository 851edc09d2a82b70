// One verification in a process of its own. The game's state is global, so a process plays one
// replay and ends; the limits are set in the child, so a replay that runs away in time or memory
// kills only its child, and the run is rejected with the limit it hit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runs_store.h"

namespace scores {

struct VerifyLimits {
    int cpuSeconds = 60;
    int64_t memoryBytes = int64_t{1} << 30;
};

// Plays a replay by the game's rules; runs in the child only.
using ReplayJudge = std::function<Verdict(const std::string& replay)>;

// Forks (the caller must be single-threaded), plays the replay under the limits in the child and
// reads its verdict over a pipe. `waiting` is called about once a second while the child plays
// (the worker renews its lease there).
Verdict VerifyInChild(const std::string& replay, const ReplayJudge& judge,
                      const VerifyLimits& limits, const std::function<void()>& waiting);

}  // namespace scores
