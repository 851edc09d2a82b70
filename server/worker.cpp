#include "worker.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include "daily_seed.h"

namespace scores {
namespace {

constexpr auto IdlePause = std::chrono::milliseconds(100);
constexpr auto StoreRetryPause = std::chrono::seconds(1);

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

void StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void DieWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
}

// Claims and verifies one run; false when the queue was empty.
bool VerifyOne(RunsStore& store, const WorkerOptions& options, const ReplayJudge& judge) {
    const int64_t leaseMs = int64_t{options.leaseSeconds} * 1000;
    const std::string token = RandomHex(16);
    int64_t now = NowMs();
    const auto claimed = store.Claim(now, now + leaseMs, token);
    if (!claimed) return false;
    int64_t renewedMs = now;
    const auto renewLease = [&] {
        const int64_t t = NowMs();
        if (t - renewedMs < leaseMs / 3) return;
        try {
            store.RenewLease(claimed->id, token, t + leaseMs);
            renewedMs = t;
        } catch (const StoreError& e) {
            std::fprintf(stderr, "zq-scores: worker %d: %s\n", getpid(), e.what());
        }
    };
    const Verdict verdict = VerifyInChild(claimed->replay, judge, options.limits, renewLease);
    if (!store.RecordVerdict(claimed->id, token, verdict, NowMs())) {
        std::fprintf(stderr, "zq-scores: worker %d: run %lld was claimed again meanwhile\n",
                     getpid(), static_cast<long long>(claimed->id));
    }
    return true;
}

}  // namespace

int RunWorker(const WorkerOptions& options, const ReplayJudge& judge) {
    StopOnSignals();
    while (!stopRequested) {
        try {
            RunsStore store(OpenConnection(options.storeUrl));
            store.EnsureSchema();
            while (!stopRequested) {
                if (!VerifyOne(store, options, judge)) std::this_thread::sleep_for(IdlePause);
            }
        } catch (const StoreError& e) {
            std::fprintf(stderr, "zq-scores: worker %d: %s\n", getpid(), e.what());
            std::this_thread::sleep_for(StoreRetryPause);
        }
    }
    return 0;
}

pid_t StartWorkerPool(int count, const WorkerOptions& options, const ReplayJudge& judge) {
    const pid_t front = getpid();
    const pid_t keeper = fork();
    if (keeper != 0) return keeper;
    DieWithParent(front);
    StopOnSignals();
    const pid_t self = getpid();
    const auto startWorker = [&]() -> pid_t {
        const pid_t worker = fork();
        if (worker == 0) {
            DieWithParent(self);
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
            if (errno == EINTR) continue;
            break;
        }
        for (pid_t& w : workers) {
            if (w != ended) continue;
            std::fprintf(stderr, "zq-scores: worker %d ended; starting another\n", ended);
            std::this_thread::sleep_for(StoreRetryPause);
            w = startWorker();
        }
    }
    for (pid_t w : workers) kill(w, SIGTERM);
    for (pid_t w : workers) waitpid(w, nullptr, 0);
    _exit(0);
}

}  // namespace scores
