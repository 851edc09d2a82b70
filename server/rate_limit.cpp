/*
 * Keeps each address's submission times from the last minute, oldest first, under one mutex; a
 * submission is allowed and recorded only while fewer than perMinute_ are left in the window.
 */
#include "rate_limit.h"

namespace scores {

int64_t SubmissionRateLimit::SecondsToWait(const std::string& address, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (recent_.size() >= AddressesKept) ForgetIdle(nowMs);
    if (recent_.size() >= AddressesKept && recent_.count(address) == 0) return WindowMs / 1000;
    std::deque<int64_t>& times = recent_[address];
    while (!times.empty() && times.front() <= nowMs - WindowMs) times.pop_front();
    if (static_cast<int>(times.size()) >= perMinute_) {
        const int64_t waitMs = times.front() + WindowMs - nowMs;
        // Rounded up to whole seconds: 1 ms left gives 1, 1001 ms gives 2.
        return (waitMs + 999) / 1000;
    }
    times.push_back(nowMs);
    return 0;
}

void SubmissionRateLimit::ForgetIdle(int64_t nowMs) {
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (it->second.empty() || it->second.back() <= nowMs - WindowMs) {
            it = recent_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace scores
