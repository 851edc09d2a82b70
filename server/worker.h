// A verifier worker: claims queued runs from the store one at a time, plays each in a child of
// its own and records the verdict. `zq-scores verify` is one worker; `serve` starts N of them as
// processes before its front starts any thread, since only a single-threaded process may fork a
// child to play the game.
#pragma once

#include <string>

#include "verifier_child.h"

namespace scores {

struct WorkerOptions {
    std::string storeUrl;
    VerifyLimits limits;
    // A run's lease is renewed while it is played; a worker that dies stops renewing, and the run
    // is claimed again this long after its last renewal.
    int leaseSeconds = 30;
};

// Runs until SIGTERM or SIGINT; returns the exit status.
int RunWorker(const WorkerOptions& options, const ReplayJudge& judge);

// Forks a keeper process that runs `count` workers and starts a worker again if one ends. Call
// before any thread is started. All of them end when the calling process ends.
pid_t StartWorkerPool(int count, const WorkerOptions& options, const ReplayJudge& judge);

}  // namespace scores
