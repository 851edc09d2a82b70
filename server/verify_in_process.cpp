#include "verify_in_process.h"

#include <exception>
#include <future>
#include <memory>
#include <new>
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

}  // namespace

RunOutcome VerifyInProcess(const std::string& replay, const ReplayJudge& judge,
                           const std::function<void()>& waiting,
                           std::chrono::milliseconds stuckAfter) {
    // Shared with the thread, which may outlive this call when it is stuck.
    auto promise = std::make_shared<std::promise<RunOutcome>>();
    std::future<RunOutcome> result = promise->get_future();
    std::thread player;
    try {
        player = std::thread([promise, replay, judge] {
            try {
                RunOutcome out;
                out.kind = RunOutcome::Kind::Judged;
                out.verdict = judge(replay);
                promise->set_value(std::move(out));
            } catch (const std::bad_alloc&) {
                promise->set_value(Fault("the verification ran out of memory"));
            } catch (const std::exception& e) {
                promise->set_value(Fault(std::string("the verification failed: ") + e.what()));
            }
        });
    } catch (const std::system_error& e) {
        return Fault(std::string("the verifier could not start (no thread: ") + e.what() + ")");
    }
    const auto started = std::chrono::steady_clock::now();
    while (result.wait_for(WaitingEvery) != std::future_status::ready) {
        waiting();
        if (std::chrono::steady_clock::now() - started > stuckAfter) {
            player.detach();
            RunOutcome stuck =
                Fault("the verification was stuck for " +
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::seconds>(stuckAfter).count()) +
                      " s; its worker was ended");
            stuck.processMustEnd = true;
            return stuck;
        }
    }
    player.join();
    return result.get();
}

}  // namespace scores
