/*
 * Runs one verifier worker and the keeper process that holds a pool of them. RunWorker opens a
 * store connection and then loops on VerifyOne, which claims a run under a random token and a
 * lease. VerifyOne plays the run through PlayRun, renewing the lease from the waiting callback,
 * and then records a verdict or a fault. An empty queue brings an IdleBackOff pause, and a
 * StoreError brings a new connection after a pause. StartWorkerPool forks a keeper that forks the
 * workers and restarts any that ends. Every loop stops on the flag that the SIGTERM and SIGINT
 * handlers set.
 */
#include "worker.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/replay.h"
#include "daily_seed.h"
#include "run_identity.h"

namespace scores {
namespace {

// Also taken before a keeper restarts a worker, so a worker that ends at once is restarted at most
// about once a second.
constexpr auto StoreRetryPause = std::chrono::seconds(1);
// A worker whose verification got stuck on a thread it cannot stop ends with this status; its
// keeper starts another.
constexpr int ExitStuckVerification = 3;

// Written only by the signal handler. Loops read it only between runs and pauses, so a run being
// played is still recorded before the worker returns.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// sa_flags stays 0 (no SA_RESTART), so a stop signal makes the keeper's waitpid fail with EINTR
// and its loop sees the flag.
void StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The check after prctl covers a parent that died before prctl ran: the child has then been
// reparented, and the death signal would never come.
void DieWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
}

// The digest of what the verdict judged: the input up to the judged game's end. A run the reader
// refused has none (it never reaches a board).
std::string JudgedIdentityOf(const std::string& replay, const Verdict& verdict) {
    if (verdict.status != RunStatus::Verified) return "";
    const base::Result<plat::Replay> parsed = plat::ParseReplay(replay);
    return parsed ? JudgedIdentity(*parsed, verdict.played) : "";
}

// Claims and verifies one run; false when the queue was empty.
bool VerifyOne(RunsStore& store, const WorkerOptions& options, const ReplayJudge& judge) {
    // Widened before multiplying, so a large leaseSeconds cannot overflow int.
    const int64_t leaseMs = int64_t{options.leaseSeconds} * 1000;
    const std::string token = RandomHex(16);
    int64_t now = NowMs();
    const auto claimed = store.Claim(now, now + leaseMs, token, options.faultsMax);
    if (!claimed) return false;
    int64_t renewedMs = now;
    const auto renewLease = [&] {
        const int64_t t = NowMs();
        // Renews at most once per third of the lease: with 30 s the store is written about every
        // 10 s, though waiting runs each second.
        if (t - renewedMs < leaseMs / 3) return;
        // A failed renewal is only logged; renewedMs stays old, so the next call, about a second
        // later, tries again.
        try {
            store.RenewLease(claimed->id, token, t + leaseMs);
            renewedMs = t;
        } catch (const StoreError& e) {
            std::fprintf(stderr, "zq-scores: worker %d: %s\n", getpid(), e.what());
        }
    };
    const RunOutcome outcome = PlayRun(claimed->replay, judge, options, renewLease);
    bool recorded = false;
    if (outcome.kind == RunOutcome::Kind::MachineFault) {
        std::fprintf(stderr, "zq-scores: worker %d: run %lld: %s; it will be played again\n",
                     getpid(), static_cast<long long>(claimed->id), outcome.fault.c_str());
        // faults + 1 counts this fault in the back-off.
        recorded =
            store.RecordFault(claimed->id, token, outcome.fault,
                              NowMs() + FaultBackOffMs(claimed->faults + 1), options.faultsMax);
        // The fault is recorded before the process ends, so the run does not wait for its lease to
        // lapse; the keeper starts another worker.
        if (outcome.processMustEnd) _exit(ExitStuckVerification);
    } else {
        recorded = store.RecordVerdict(claimed->id, token, outcome.verdict,
                                       JudgedIdentityOf(claimed->replay, outcome.verdict), NowMs());
    }
    if (!recorded) {
        std::fprintf(stderr, "zq-scores: worker %d: run %lld was claimed again meanwhile\n",
                     getpid(), static_cast<long long>(claimed->id));
    }
    // True even when nothing was recorded: the queue held a run, so the idle pause resets.
    return true;
}

}  // namespace

RunOutcome PlayRun(const std::string& replay, const ReplayJudge& judge,
                   const WorkerOptions& options, const std::function<void()>& waiting) {
    if (options.isolation == Isolation::ChildPerRun) {
        return VerifyInChild(replay, judge, options.limits, waiting);
    }
    return VerifyInProcess(replay, judge, waiting);
}

int64_t IdleBackOff::Next() {
    // From 0 the pauses run 100, 200, 400, 800, 1600, then 2000 ms each time.
    pauseMs_ = pauseMs_ == 0 ? FirstMs : std::min(pauseMs_ * 2, LongestMs);
    return pauseMs_;
}

int RunWorker(const WorkerOptions& options, const ReplayJudge& judge) {
    StopOnSignals();
    while (!stopRequested) {
        try {
            RunsStore store(OpenConnection(options.storeUrl));
            store.EnsureSchema();
            store.WritesCanBeRedone();
            IdleBackOff idle;
            while (!stopRequested) {
                if (VerifyOne(store, options, judge)) {
                    idle.Reset();
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(idle.Next()));
                }
            }
        } catch (const StoreError& e) {
            std::fprintf(stderr, "zq-scores: worker %d: %s\n", getpid(), e.what());
            std::this_thread::sleep_for(StoreRetryPause);
        }
    }
    return 0;
}

pid_t StartWorkerPool(int count, const WorkerOptions& options, const ReplayJudge& judge) {
    // Read before the fork so the keeper can tell whether this process is still its parent.
    const pid_t front = getpid();
    const pid_t keeper = fork();
    // The caller gets the keeper's pid, or -1 when fork fails; only the child goes on.
    if (keeper != 0) return keeper;
    DieWithParent(front);
    StopOnSignals();
    const pid_t self = getpid();
    const auto startWorker = [&]() -> pid_t {
        const pid_t worker = fork();
        if (worker == 0) {
            DieWithParent(self);
            // _exit keeps the worker from returning into the keeper's code.
            _exit(RunWorker(options, judge));
        }
        return worker;
    };
    std::vector<pid_t> workers;
    for (int i = 0; i < count; ++i) workers.push_back(startWorker());
    while (!stopRequested) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) {
            // EINTR comes from a stop signal, and the loop condition then ends the loop; any other
            // failure, such as having no children left, ends it too.
            if (errno == EINTR) continue;
            break;
        }
        // Only the slot that holds the ended pid is refilled.
        for (pid_t& w : workers) {
            if (w != ended) continue;
            std::fprintf(stderr, "zq-scores: worker %d ended; starting another\n", ended);
            std::this_thread::sleep_for(StoreRetryPause);
            w = startWorker();
        }
    }
    // Each worker finishes its current run on SIGTERM; the keeper waits for all of them before
    // ending.
    for (pid_t w : workers) kill(w, SIGTERM);
    for (pid_t w : workers) waitpid(w, nullptr, 0);
    _exit(0);
}

}  // namespace scores
