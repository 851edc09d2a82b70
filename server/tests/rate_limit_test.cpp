#include "rate_limit.h"

#include <gtest/gtest.h>

namespace {

TEST(SubmissionRateLimit, ThirtyAMinutePerAddressThenTheWaitUntilTheOldestLeaves) {
    scores::SubmissionRateLimit limit(30);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(limit.SecondsToWait("a", 1000 + i * 100), 0) << i;
    // The first went at 1000 ms: the 31st, at 10 s, waits until 61 s.
    EXPECT_EQ(limit.SecondsToWait("a", 10'000), 51);
    EXPECT_EQ(limit.SecondsToWait("b", 10'000), 0) << "another address has its own count";
    EXPECT_EQ(limit.SecondsToWait("a", 61'000), 0) << "the oldest has left the window";
    EXPECT_GT(limit.SecondsToWait("a", 61'050), 0) << "a refused attempt is not counted";
}

}  // namespace
