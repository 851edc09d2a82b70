// What a verifying child's end says: the verdict it wrote, a limit the run itself reached (its
// CPU time, its memory), or the machine's fault (a kill it did not earn), which decides nothing.
#include "verifier_child.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

namespace {

using Kind = scores::RunOutcome::Kind;

scores::RunOutcome Play(const scores::ReplayJudge& judge, int cpuSeconds = 1) {
    scores::VerifyLimits limits;
    limits.cpuSeconds = cpuSeconds;
    limits.memoryBytes = int64_t{256} << 20;
    return scores::VerifyInChild("replay", judge, limits, [] {});
}

TEST(VerifierChild, TheVerdictWrittenStands) {
    const auto outcome = Play([](const std::string& replay) {
        scores::Verdict v;
        v.status = scores::RunStatus::Verified;
        v.score = static_cast<int64_t>(replay.size());
        v.played = 1234;
        return v;
    });
    ASSERT_EQ(outcome.kind, Kind::Judged);
    EXPECT_EQ(outcome.verdict.status, scores::RunStatus::Verified);
    EXPECT_EQ(outcome.verdict.score, 6);
    EXPECT_EQ(outcome.verdict.played, 1234);
}

TEST(VerifierChild, TheRunsOwnLimitsRejectIt) {
    const auto cpu = Play([](const std::string&) -> scores::Verdict {
        // Work the optimiser cannot drop: a store through a volatile pointer.
        uint64_t sum = 0;
        volatile uint64_t* sink = &sum;
        for (uint64_t i = 0;; ++i) *sink = i;
    });
    ASSERT_EQ(cpu.kind, Kind::Judged) << cpu.fault;
    EXPECT_EQ(cpu.verdict.status, scores::RunStatus::Rejected);
    EXPECT_NE(cpu.verdict.reason.find("CPU-time limit"), std::string::npos) << cpu.verdict.reason;

    // The limit is on address space, so the hoard need not touch its pages (on a machine whose
    // page faults are slow, filling them took the whole CPU second first); the CPU limit is
    // wide for the same reason.
    const auto memory = Play(
        [](const std::string&) -> scores::Verdict {
            std::vector<char*> hoard;
            for (;;) {
                hoard.push_back(new char[16 << 20]);
                *static_cast<volatile char*>(hoard.back()) = 'x';
            }
        },
        10);
    ASSERT_EQ(memory.kind, Kind::Judged) << memory.fault;
    EXPECT_NE(memory.verdict.reason.find("memory limit"), std::string::npos)
        << memory.verdict.reason;
}

TEST(VerifierChild, AKillItDidNotEarnIsTheMachinesFault) {
    for (int sig : {SIGKILL, SIGTERM, SIGSEGV}) {
        const auto outcome = Play([sig](const std::string&) -> scores::Verdict {
            raise(sig);
            return {};
        });
        EXPECT_EQ(outcome.kind, Kind::MachineFault) << sig;
        EXPECT_NE(outcome.fault.find("signal " + std::to_string(sig)), std::string::npos)
            << outcome.fault;
    }
}

}  // namespace
