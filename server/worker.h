// A verifier worker: claims queued runs from the store one at a time, plays each and records the
// verdict. By default a worker plays a run in its own process (a fresh game session on a thread);
// with --isolate, in a child process of its own under CPU and memory limits. `zq-scores verify` is
// one worker; `serve` starts N of them as processes of their own under a keeper, before its front
// starts any thread, so that a crash in the rules ends a worker and never the front.
#pragma once

#include <string>

#include "verifier_child.h"
#include "verify_in_process.h"

namespace scores {

// Where a worker plays a run.
enum class Isolation {
    // In the worker's own process: bounded by the game's pass and size ceilings.
    InProcess,
    // In a child process per run, under `limits` (--isolate).
    ChildPerRun,
};

struct WorkerOptions {
    std::string storeUrl;
    Isolation isolation = Isolation::InProcess;
    // The child's CPU and memory limits; with Isolation::ChildPerRun only.
    VerifyLimits limits;
    // A run's lease is renewed while it is played; a worker that dies stops renewing, and the run
    // is claimed again this long after its last renewal.
    int leaseSeconds = 30;
    // After this many of the machine's faults, a run is "not judged yet" until an operator
    // queues it again (`zq-scores requeue`).
    int faultsMax = FaultsMaxDefault;
};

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

// Plays one run where the options say (the caller must be single-threaded for ChildPerRun).
// `waiting` is called about once a second while it plays.
RunOutcome PlayRun(const std::string& replay, const ReplayJudge& judge,
                   const WorkerOptions& options, const std::function<void()>& waiting);

// Runs until SIGTERM or SIGINT; returns the exit status.
int RunWorker(const WorkerOptions& options, const ReplayJudge& judge);

// Forks a keeper process that runs `count` workers and starts a worker again if one ends. Call
// before any thread is started. All of them end when the calling process ends.
pid_t StartWorkerPool(int count, const WorkerOptions& options, const ReplayJudge& judge);

}  // namespace scores
