// A verification in the worker's own process: the verdict stands, the lease is renewed while it
// plays, an exception out of the rules is the machine's fault, and one stuck past its time is a
// fault that tells the worker to end.
#include "verify_in_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using Kind = scores::RunOutcome::Kind;

TEST(VerifyInProcess, TheVerdictStandsAndTheLeaseIsRenewedMeanwhile) {
    int waited = 0;
    const auto outcome = scores::VerifyInProcess(
        "replay",
        [](const std::string& replay) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            scores::Verdict v;
            v.status = scores::RunStatus::Verified;
            v.score = static_cast<int64_t>(replay.size());
            return v;
        },
        [&] { ++waited; });
    ASSERT_EQ(outcome.kind, Kind::Judged);
    EXPECT_EQ(outcome.verdict.status, scores::RunStatus::Verified);
    EXPECT_EQ(outcome.verdict.score, 6);
    EXPECT_FALSE(outcome.processMustEnd);
    EXPECT_GE(waited, 2) << "renewed about once a second";
}

TEST(VerifyInProcess, AnExceptionIsTheMachinesFault) {
    const auto memory = scores::VerifyInProcess(
        "r", [](const std::string&) -> scores::Verdict { throw std::bad_alloc(); }, [] {});
    EXPECT_EQ(memory.kind, Kind::MachineFault);
    EXPECT_NE(memory.fault.find("out of memory"), std::string::npos) << memory.fault;
    const auto other = scores::VerifyInProcess(
        "r", [](const std::string&) -> scores::Verdict { throw std::runtime_error("odd"); }, [] {});
    EXPECT_EQ(other.kind, Kind::MachineFault);
    EXPECT_NE(other.fault.find("odd"), std::string::npos) << other.fault;
}

TEST(VerifyInProcess, AStuckVerificationEndsItsWorker) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    const auto outcome = scores::VerifyInProcess(
        "r",
        [release](const std::string&) {
            while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return scores::Verdict{};
        },
        [] {}, std::chrono::milliseconds(1500));
    EXPECT_EQ(outcome.kind, Kind::MachineFault);
    EXPECT_TRUE(outcome.processMustEnd);
    EXPECT_NE(outcome.fault.find("stuck"), std::string::npos) << outcome.fault;
    // A run after it is not left waiting behind the stuck one.
    const auto next = scores::VerifyInProcess(
        "next",
        [](const std::string& replay) {
            scores::Verdict v;
            v.score = static_cast<int64_t>(replay.size());
            return v;
        },
        [] {}, std::chrono::milliseconds(1500));
    EXPECT_EQ(next.kind, Kind::Judged);
    EXPECT_EQ(next.verdict.score, 4);
    *release = true;  // the stuck thread finishes its run before the test program ends
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
