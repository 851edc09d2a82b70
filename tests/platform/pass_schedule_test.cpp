#include "platform/pass_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using plat::detail::PassesDue;
using plat::detail::PassSchedule;

struct Tally {
    int passes = 0;
    int mostInOneFrame = 0;
};

// Display frames at `hertz` for `seconds`, each stamped with a jitter of up to `jitterMs`
// (alternating early and late, as real timestamps wobble around their spacing).
Tally PlayDisplay(double hertz, double seconds, double jitterMs = 0) {
    PassSchedule schedule;
    Tally tally;
    const int frames = static_cast<int>(hertz * seconds + 0.5);
    for (int i = 0; i < frames; ++i) {
        const double wobble = (i % 2 == 0 ? -jitterMs : jitterMs);
        const int passes = PassesDue(&schedule, 1000.0 * i / hertz + wobble + 5000.0);
        tally.passes += passes;
        tally.mostInOneFrame = std::max(tally.mostInOneFrame, passes);
    }
    return tally;
}

TEST(PassSchedule, KeepsOnePassPer16MsOnEveryRefreshRateAndOnePerFrameAt60Hz) {
    const struct {
        double hertz;
        int fewest, most, mostPerFrame;
    } cases[] = {
        {60, 600, 600, 1},
        {75, 620, 630, 1},
        {90, 620, 630, 1},
        {120, 620, 630, 1},
        {144, 620, 630, 1},
        // Slower than the game: one pass per frame, as on the desktop.
        {50, 500, 500, 1},
        // Every frame is a whole pass late: two per frame keep the pace.
        {30, 595, 600, 2},
    };
    for (const auto& c : cases) {
        for (const double jitter : {0.0, 0.4}) {
            const Tally tally = PlayDisplay(c.hertz, 10, jitter);
            EXPECT_GE(tally.passes, c.fewest) << c.hertz << " Hz, jitter " << jitter;
            EXPECT_LE(tally.passes, c.most) << c.hertz << " Hz, jitter " << jitter;
            EXPECT_EQ(tally.mostInOneFrame, c.mostPerFrame) << c.hertz << " Hz, jitter " << jitter;
        }
    }
}

TEST(PassSchedule, CatchesUpAShortStallWithTwoPassesButNeverBurstsAfterAHiddenTab) {
    PassSchedule schedule;
    double now = 0;
    for (int i = 0; i < 60; ++i, now += 1000.0 / 60) PassesDue(&schedule, now);
    // Two display frames dropped: the next frame runs two passes, then one again.
    now += 2 * 1000.0 / 60;
    EXPECT_EQ(PassesDue(&schedule, now), 2);
    EXPECT_EQ(PassesDue(&schedule, now + 1000.0 / 60), 1);
    // Ten seconds hidden: one pass on return, and the schedule starts again from there.
    now += 10000;
    EXPECT_EQ(PassesDue(&schedule, now), 1);
    EXPECT_EQ(PassesDue(&schedule, now + 8), 0);
    EXPECT_EQ(PassesDue(&schedule, now + 16), 1);
}

}  // namespace
