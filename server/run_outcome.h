// What playing one claimed run gave: the rules' verdict, or the machine's fault, which decides
// nothing and sends the run back to the queue. The same whether the run was played in the
// worker's own process or in a child of its own (--isolate).
#pragma once

#include <functional>
#include <string>

#include "runs_store.h"

namespace scores {

// Plays a replay by the game's rules (in the worker, or in its child under --isolate).
using ReplayJudge = std::function<Verdict(const std::string& replay)>;

struct RunOutcome {
    enum class Kind {
        // The rules (or the run's own limits) decided: the verdict stands.
        Judged,
        // The machine failed (no pipe or process, a kill from outside, a verification stuck
        // without finishing): nothing is known of the run; `fault` says what happened.
        MachineFault,
    };
    Kind kind = Kind::MachineFault;
    Verdict verdict;
    std::string fault;
    // The verification is still running on a thread that cannot be stopped: the process that
    // started it must end (the keeper starts another worker) once it has recorded the fault.
    bool processMustEnd = false;
};

}  // namespace scores
