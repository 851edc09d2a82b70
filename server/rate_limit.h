// Submissions per client address: at most so many in any minute. Kept by each front in its own
// memory; with several fronts, a client's share is that many per front it reaches.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace scores {

class SubmissionRateLimit {
   public:
    static constexpr int64_t WindowMs = 60'000;
    // Beyond this many addresses, those with nothing in the window are forgotten, so a flood
    // from many addresses cannot grow the table without bound.
    static constexpr size_t AddressesKept = 100'000;

    explicit SubmissionRateLimit(int perMinute) : perMinute_(perMinute) {}

    // 0 when a submission from the address may go ahead now (and counts it), else the seconds
    // until it may.
    int64_t SecondsToWait(const std::string& address, int64_t nowMs);

   private:
    void ForgetIdle(int64_t nowMs);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<int64_t>> recent_;
};

}  // namespace scores
