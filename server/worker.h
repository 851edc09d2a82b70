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
    // After this many of the machine's faults, a run is "not judged yet" until an operator
    // queues it again (`zq-scores requeue`).
    int faultsMax = 5;
};

// How long a run the machine failed `faults` times waits before it is played again: 5 s,
// doubling, at most 10 minutes.
int64_t FaultBackOffMs(int faults);

// An idle worker's pause before it looks at the queue again: 100 ms after a run, doubling while
// the queue stays empty, at most 2 s.
class IdleBackOff {
   public:
    static constexpr int64_t FirstMs = 100;
    static constexpr int64_t LongestMs = 2000;
    // The pause to take now that the queue was found empty.
    int64_t Next();
    // A run was found: the next empty queue is looked at again soon.
    void Reset() { pauseMs_ = 0; }

   private:
    int64_t pauseMs_ = 0;
};

// Runs until SIGTERM or SIGINT; returns the exit status.
int RunWorker(const WorkerOptions& options, const ReplayJudge& judge);

// Forks a keeper process that runs `count` workers and starts a worker again if one ends. Call
// before any thread is started. All of them end when the calling process ends.
pid_t StartWorkerPool(int count, const WorkerOptions& options, const ReplayJudge& judge);

}  // namespace scores
