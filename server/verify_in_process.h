// One verification in the worker's own process, the default: the replay is played in a fresh
// game session on the worker's player thread (one for all its runs, in turn) while the worker's
// thread renews the lease. What bounds a
// run here is the game's: the pass ceiling (verify::MaxRunPasses) and its size ceilings on
// everything it reads. A crash in the rules ends the worker process, never the front: the keeper
// starts another worker, the run's lease lapses, and the lapse counts as the machine's fault.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "run_outcome.h"

namespace scores {

// A verification still running after this long is stuck on something other than the rules (a
// run of MaxRunPasses passes takes seconds): the machine's fault.
constexpr std::chrono::seconds InProcessStuckAfter{300};

// Plays the replay on the player thread; `waiting` is called about once a second meanwhile. An
// exception out of the judge (no memory left, say) is the machine's fault. A verification stuck
// past `stuckAfter` is a fault whose thread still runs: the caller must end its process (a later
// call plays on a new thread). A process makes these calls one at a time, as a worker and a
// share of a reverify do: the player takes one run at a time.
RunOutcome VerifyInProcess(const std::string& replay, const ReplayJudge& judge,
                           const std::function<void()>& waiting,
                           std::chrono::milliseconds stuckAfter = InProcessStuckAfter);

}  // namespace scores
