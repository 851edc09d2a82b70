// One verification in a process of its own (--isolate): the process plays one replay and ends;
// the limits are set in the child, so a replay that runs away in time or memory
// kills only its child, and the run is rejected with the limit it hit. Only the run decides its
// verdict: a child killed by anything but its own limit, or one that could not be started, is the
// machine's fault, and the run is played again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "run_outcome.h"

namespace scores {

struct VerifyLimits {
    int cpuSeconds = 60;
    int64_t memoryBytes = int64_t{1} << 30;
};

// Forks (the caller must be single-threaded), plays the replay under the limits in the child and
// reads its verdict over a pipe. `waiting` is called about once a second while the child plays
// (the worker renews its lease there).
RunOutcome VerifyInChild(const std::string& replay, const ReplayJudge& judge,
                         const VerifyLimits& limits, const std::function<void()>& waiting);

}  // namespace scores
