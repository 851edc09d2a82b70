// The animator: frame sequences, switching animation and frame, and states that point nowhere.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/anim_set.h"

// Beside AnimState, where the test macros look for them.
static bool operator==(const AnimState& a, const AnimState& b) {
    return a.animIndex == b.animIndex && a.frame == b.frame && a.frameTimer == b.frameTimer;
}
[[maybe_unused]] static std::ostream& operator<<(std::ostream& out, const AnimState& s) {
    return out << "{" << s.animIndex << ", " << s.frame << ", " << s.frameTimer << "}";
}

namespace {

struct SeqShape {
    int32_t duration;
    int32_t loop;
    int32_t frameCount;
};

// A set built in memory; frame i of every animation has srcX = i.
struct MemorySet {
    std::vector<std::vector<AnimFrame>> frames;
    std::vector<AnimSeq> seqs;
    AnimSet set{};

    explicit MemorySet(const std::vector<SeqShape>& shapes) {
        AnimSetInit(&set);
        frames.resize(shapes.size());
        for (size_t a = 0; a < shapes.size(); ++a) {
            for (int32_t f = 0; f < shapes[a].frameCount; ++f) frames[a].push_back({f, 0});
            seqs.push_back({shapes[a].duration, shapes[a].loop, shapes[a].frameCount,
                            frames[a].empty() ? nullptr : frames[a].data()});
        }
        set.animCount = static_cast<int32_t>(seqs.size());
        set.anims = seqs.empty() ? nullptr : seqs.data();
    }
};

struct SequenceCase {
    const char* what;
    SeqShape shape;
    std::vector<int32_t> framesAfterEachAdvance;
};

TEST(AnimAdvance, FramesFollowDurationAndLoopFlag) {
    const std::vector<SequenceCase> cases = {
        {"duration 3, two frames, looping", {3, 1, 2}, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1}},
        {"duration 0, three frames, looping", {0, 1, 3}, {1, 2, 0, 1, 2, 0, 1}},
        {"duration 0, three frames, no loop", {0, 0, 3}, {1, 2, 2, 2, 2, 2, 2, 2}},
        {"duration 1, three frames, no loop", {1, 0, 3}, {0, 1, 1, 2, 2, 2, 2, 2, 2}},
        {"a single frame, looping", {2, 1, 1}, {0, 0, 0, 0, 0, 0, 0}},
        {"any non-zero loop byte loops", {0, 200, 2}, {1, 0, 1, 0}},
    };
    for (const SequenceCase& c : cases) {
        MemorySet memory({{0, 1, 1}, c.shape});
        AnimState state{0, 0, 0};
        AnimSetSequence(&memory.set, &state, 1);
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.framesAfterEachAdvance.size(); ++i) {
            AnimAdvance(&memory.set, &state);
            seen.push_back(state.frame);
            EXPECT_GE(state.frameTimer, 0);
            EXPECT_LE(state.frameTimer, c.shape.duration);
        }
        EXPECT_EQ(seen, c.framesAfterEachAdvance) << c.what;
        EXPECT_EQ(state.animIndex, 1) << c.what;
    }
}

TEST(AnimAdvance, WithoutLoopTheTimerKeepsRunningOnTheLastFrame) {
    MemorySet memory({{2, 0, 2}});
    AnimState state{0, 1, 0};
    std::vector<int32_t> timers;
    for (int i = 0; i < 7; ++i) {
        AnimAdvance(&memory.set, &state);
        timers.push_back(state.frameTimer);
        EXPECT_EQ(state.frame, 1);
    }
    EXPECT_EQ(timers, (std::vector<int32_t>{1, 2, 0, 1, 2, 0, 1}));
}

TEST(AnimSwitch, SequenceRestartsEvenTheRunningAnimationAndIgnoresUnknownNumbers) {
    MemorySet memory({{0, 1, 3}, {5, 1, 2}});
    AnimState state{1, 1, 4};
    AnimSetSequence(&memory.set, &state, 1);
    EXPECT_EQ(state, (AnimState{1, 0, 0}));
    AnimSetSequence(&memory.set, &state, 0);
    EXPECT_EQ(state, (AnimState{0, 0, 0}));

    const AnimState before{1, 1, 3};
    for (int32_t index : {2, -1, INT_MAX, INT_MIN}) {
        state = before;
        AnimSetSequence(&memory.set, &state, index);
        EXPECT_EQ(state, before) << index;
    }
}

TEST(AnimSwitch, FrameJumpsWithinTheCurrentAnimationOnly) {
    MemorySet memory({{0, 1, 3}, {5, 1, 2}});
    AnimState state{1, 0, 4};
    AnimSetFrame(&memory.set, &state, 1);
    EXPECT_EQ(state, (AnimState{1, 1, 0}));

    // Frame 2 exists in animation 0 but not in the current one.
    const AnimState before{1, 1, 3};
    for (int32_t n : {2, -1, INT_MAX, INT_MIN}) {
        state = before;
        AnimSetFrame(&memory.set, &state, n);
        EXPECT_EQ(state, before) << n;
    }
}

// A state is plain memory and a set may have failed to load: nothing may read beyond the tables.
TEST(AnimAdvance, StatesThatPointNowhereAreLeftAlone) {
    MemorySet memory({{0, 1, 2}, {0, 1, 0}});
    MemorySet empty({});
    struct Case {
        const char* what;
        const AnimSet* set;
        AnimState state;
    };
    const std::vector<Case> cases = {
        {"a set without animations", &empty.set, {0, 0, 0}},
        {"animation number = count", &memory.set, {2, 0, 0}},
        {"a negative animation number", &memory.set, {-1, 0, 0}},
        {"the lowest animation number", &memory.set, {INT_MIN, 0, 0}},
        {"an animation without frames", &memory.set, {1, 0, 0}},
        {"no set at all", nullptr, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        AnimState state = c.state;
        AnimAdvance(c.set, &state);
        AnimSetFrame(c.set, &state, 0);
        EXPECT_EQ(state, c.state) << c.what;
        AnimSetSequence(c.set, &state, 5);
        EXPECT_EQ(state, c.state) << c.what;
    }
    AnimAdvance(&memory.set, nullptr);
    AnimSetSequence(&memory.set, nullptr, 0);
    AnimSetFrame(&memory.set, nullptr, 0);
}

// The goal switches animations under a running frame; extreme values must not overflow.
TEST(AnimAdvance, AFrameOutsideTheAnimationComesBackAtTheNextChange) {
    MemorySet memory({{1, 1, 2}, {1, 0, 3}});
    AnimState state{0, 2, 0};
    AnimAdvance(&memory.set, &state);
    EXPECT_EQ(state, (AnimState{0, 2, 1}));
    AnimAdvance(&memory.set, &state);
    EXPECT_EQ(state, (AnimState{0, 0, 0}));

    state = {1, INT_MAX, INT_MAX};
    AnimAdvance(&memory.set, &state);
    EXPECT_EQ(state, (AnimState{1, 2, 0}));
    state = {0, INT_MIN, 0};
    AnimAdvance(&memory.set, &state);
    AnimAdvance(&memory.set, &state);
    EXPECT_EQ(state, (AnimState{0, 0, 0}));
}

TEST(AnimAdvance, TheSetsOwnStateIsItsLastThreeFields) {
    MemorySet memory({{0, 1, 1}, {0, 1, 3}});
    AnimSet& set = memory.set;
    AnimState* own = AnimStateOf(&set);
    AnimSetSequence(&set, own, 1);
    AnimAdvance(&set, own);
    AnimAdvance(&set, own);
    EXPECT_EQ(set.animIndex, 1);
    EXPECT_EQ(set.frame, 2);
    EXPECT_EQ(set.frameTimer, 0);

    ItemRecord item{};
    AnimSetSequence(&set, AnimStateOf(&item), 1);
    AnimSetFrame(&set, AnimStateOf(&item), 1);
    EXPECT_EQ(item.animIndex, 1);
    EXPECT_EQ(item.frame, 1);
    EXPECT_EQ(set.frame, 2);  // the set's state is its own
}

}  // namespace
