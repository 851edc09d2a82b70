#include "verify_in_process.h"

#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace scores {
namespace {

constexpr auto WaitingEvery = std::chrono::seconds(1);

RunOutcome Fault(std::string what) {
    RunOutcome out;
    out.kind = RunOutcome::Kind::MachineFault;
    out.fault = std::move(what);
    return out;
}

RunOutcome Judged(const std::string& replay, const ReplayJudge& judge) {
    try {
        RunOutcome out;
        out.kind = RunOutcome::Kind::Judged;
        out.verdict = judge(replay);
        return out;
    } catch (const std::bad_alloc&) {
        return Fault("the verification ran out of memory");
    } catch (const std::exception& e) {
        return Fault(std::string("the verification failed: ") + e.what());
    }
}

struct Job {
    std::string replay;
    ReplayJudge judge;
    std::promise<RunOutcome> outcome;
};

// The thread that plays a worker's runs, one after another. A thread of its own for each run cost
// more than a short run's rules: its stack and its heap were given back when it ended and faulted
// in again, page by page, when the next one began. Shared with the thread, which may outlive its
// worker's wait when a run is stuck; it is then left to that run, and the next run gets another.
struct Player {
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Job> job;
    pid_t process = 0;  // the process the thread runs in: a forked child has none of it
};

void PlayJobs(const std::shared_ptr<Player>& player) {
    for (;;) {
        std::unique_lock<std::mutex> guard(player->lock);
        player->wake.wait(guard, [&] { return player->job.has_value(); });
        Job job = std::move(*player->job);
        player->job.reset();
        guard.unlock();
        job.outcome.set_value(Judged(job.replay, job.judge));
    }
}

// The process's player; none until its first run, or after a run got stuck on it.
std::shared_ptr<Player>& CurrentPlayer() {
    // Never destroyed: the thread waits on it for as long as the process lives.
    static auto* player = new std::shared_ptr<Player>();
    return *player;
}

std::shared_ptr<Player> StartedPlayer() {
    std::shared_ptr<Player>& player = CurrentPlayer();
    if (player && player->process == getpid()) return player;
    auto started = std::make_shared<Player>();
    started->process = getpid();
    std::thread([started] { PlayJobs(started); }).detach();
    player = started;
    return player;
}

}  // namespace

RunOutcome VerifyInProcess(const std::string& replay, const ReplayJudge& judge,
                           const std::function<void()>& waiting,
                           std::chrono::milliseconds stuckAfter) {
    std::shared_ptr<Player> player;
    try {
        player = StartedPlayer();
    } catch (const std::system_error& e) {
        return Fault(std::string("the verifier could not start (no thread: ") + e.what() + ")");
    }
    std::future<RunOutcome> result;
    {
        const std::lock_guard<std::mutex> guard(player->lock);
        player->job.emplace(Job{replay, judge, {}});
        result = player->job->outcome.get_future();
    }
    player->wake.notify_one();
    const auto started = std::chrono::steady_clock::now();
    while (result.wait_for(WaitingEvery) != std::future_status::ready) {
        waiting();
        if (std::chrono::steady_clock::now() - started > stuckAfter) {
            CurrentPlayer().reset();
            RunOutcome stuck =
                Fault("the verification was stuck for " +
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::seconds>(stuckAfter).count()) +
                      " s; its worker was ended");
            stuck.processMustEnd = true;
            return stuck;
        }
    }
    return result.get();
}

}  // namespace scores
