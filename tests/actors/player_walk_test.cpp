// The player's walk on small stages: half-tile steps of ten frames, which button wins, what
// blocks, breaking blocks with pickaxes, and the pause.
//
// Frame 1 after a load runs the player's first procedure; the play scene copies the pad after the
// player has run, so a button held during frame n is acted on in frame n + 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/anim_set.h"
#include "actors/player.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

using namespace testsupport;

class PlayerWalk : public StageFixture {
   protected:
    const AnimSet& Anim() const { return Game().animSets[0]; }
    int Plays(int sound) const {
        int n = 0;
        for (const Played& p : SoundsPlayed()) n += p.sound == sound;
        return n;
    }
};

TEST_F(PlayerWalk, AStepTakesTenFramesAndEndsOnTheHalfTileGrid) {
    Load({
        "#######",
        "#P....#",
        "#######",
    });
    ASSERT_EQ(Player()->actor.x, 320);
    Frames(1, PadRight);  // first procedure; the press is copied for the next frame
    EXPECT_EQ(Player()->actor.x, 320) << "nothing moves on the first frame";
    EXPECT_EQ(Player()->actor.speed, PlayerSpeed);

    // One frame of the button is enough for a whole step.
    std::vector<int32_t> xs;
    for (int i = 0; i < 11; ++i) {
        Frames(1);
        xs.push_back(Player()->actor.x);
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{336, 352, 368, 384, 400, 416, 432, 448, 464, 480, 480}));
    EXPECT_EQ(Player()->actor.moveX, 0);
    EXPECT_EQ(Player()->stepToggle, 1);
    EXPECT_EQ(Player()->box.x, 480);
}

TEST_F(PlayerWalk, HoldingWalksOnWithoutAStandingPoseAndAlternatesTheStartFrame) {
    Load({
        "#########",
        "#P......#",
        "#########",
    });
    Frames(1, PadRight);
    std::vector<int32_t> startFrames;
    for (int i = 0; i < 30; ++i) {
        Frames(1, PadRight);
        if (i % 10 == 0) {
            // The first frame of each step.
            EXPECT_EQ(Player()->actor.x, 320 + 160 * (i / 10) + 16);
            startFrames.push_back(Anim().frame);
        }
        EXPECT_EQ(Anim().animIndex, 3) << "walking right on frame " << i + 2;
    }
    EXPECT_EQ(Player()->actor.x, 320 + 3 * 160);
    EXPECT_EQ(startFrames, (std::vector<int32_t>{0, 2, 0}));
}

TEST_F(PlayerWalk, LeftBeatsRightBeatsUpBeatsDown) {
    struct Case {
        uint32_t pad;
        int32_t direction;
        int32_t dx, dy;
    };
    const Case cases[] = {
        {PadLeft | PadUp, 3, -160, 0}, {PadRight | PadDown, 1, 160, 0},
        {PadUp | PadDown, 2, 0, -160}, {PadLeft | PadRight | PadUp | PadDown, 3, -160, 0},
        {PadRight | PadUp, 1, 160, 0}, {PadDown, 0, 0, 160},
        {PadButton1 * 2, 0, 0, 0},  // a bit that is no direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pad " << c.pad);
        Load({
            "#######",
            "#.....#",
            "#.....#",
            "#..P..#",
            "#.....#",
            "#.....#",
            "#######",
        });
        Frames(1, c.pad);
        Frames(10);
        EXPECT_EQ(Player()->direction, c.direction);
        EXPECT_EQ(Player()->actor.x, 960 + c.dx);
        EXPECT_EQ(Player()->actor.y, 960 + c.dy);
    }
}

TEST_F(PlayerWalk, BlockedAheadTurnsWithoutMoving) {
    // Walls, the empty outside and a breakable block without a pickaxe all stop the player.
    struct Case {
        const char* ahead;
        uint8_t tile;
    };
    for (const Case& c : {Case{"#", 1}, Case{"%", 2}, Case{" ", 0}, Case{"B", 66}}) {
        SCOPED_TRACE(c.ahead);
        Load({
            "####",
            std::string("#P") + c.ahead + "#",
            "#.##",
            "####",
        });
        Frames(2, PadRight);
        EXPECT_EQ(Player()->direction, 1);
        // The standing pose of the new direction shows from the next frame on.
        EXPECT_EQ(Anim().animIndex, 0);
        Frames(10, PadRight);
        EXPECT_EQ(Anim().animIndex, 2);
        EXPECT_EQ(Anim().frame, 0);
        EXPECT_EQ(Player()->actor.x, 320);
        EXPECT_EQ(Player()->actor.moveX, 0);
        EXPECT_EQ(TileAt(2, 1), c.tile);
        EXPECT_EQ(Plays(SoundBlockBreak), 0);
    }
}

TEST_F(PlayerWalk, APickaxeBreaksTheBlockAheadWhenStandingOnATile) {
    Load({
        "######",
        "#PBB.#",
        "######",
    });
    Game().pickaxes = 1;
    Frames(1, PadRight);
    Frames(1, PadRight);  // breaks, and does not step yet
    EXPECT_EQ(TileAt(2, 1), 3);
    EXPECT_EQ(Game().pickaxes, 0);
    EXPECT_EQ(Player()->actor.x, 320);
    EXPECT_EQ(Plays(SoundBlockBreak), 1);

    Frames(1, PadRight);  // the way is open from the next frame on
    EXPECT_EQ(Player()->actor.x, 336);
    // Without a second pickaxe the next block stops the walk.
    Frames(40, PadRight);
    EXPECT_EQ(Player()->actor.x, 640);
    EXPECT_EQ(TileAt(3, 1), 66);
    EXPECT_EQ(Plays(SoundBlockBreak), 1);
}

TEST_F(PlayerWalk, APickaxeTakenOnTheWayIsSpentOnTheNextBlock) {
    Load({
        "#######",
        "#Pk.BB#",
        "#######",
    });
    Frames(1, PadRight);
    Frames(70, PadRight);
    EXPECT_EQ(Player()->actor.x, 1280) << "stopped by the second block";
    EXPECT_EQ(Game().pickaxes, 0);
    EXPECT_EQ(TileAt(4, 1), 3);
    EXPECT_EQ(TileAt(5, 1), 66);
    EXPECT_EQ(Plays(SoundPickaxe), 1);
    EXPECT_EQ(Plays(SoundBlockBreak), 1);
}

TEST_F(PlayerWalk, HalfwayBetweenTilesNothingBreaks) {
    Load({
        "#####",
        "#P..#",
        "#.B.#",
        "#...#",
        "#####",
    });
    Game().pickaxes = 2;
    Frames(1, PadDown);
    Frames(12);
    ASSERT_EQ(Player()->actor.y, 480) << "halfway between rows 1 and 2";
    // The block is one of the two tiles ahead: it blocks, but is not broken.
    Frames(10, PadRight);
    EXPECT_EQ(Player()->direction, 1);
    EXPECT_EQ(Player()->actor.x, 320);
    EXPECT_EQ(TileAt(2, 2), 66);
    EXPECT_EQ(Game().pickaxes, 2);
    EXPECT_EQ(Plays(SoundBlockBreak), 0);

    // One more half step down and the block is straight ahead.
    Frames(1, PadDown);
    Frames(12);
    Frames(2, PadRight);
    EXPECT_EQ(TileAt(2, 2), 3);
    EXPECT_EQ(Game().pickaxes, 1);
}

TEST_F(PlayerWalk, TileProbeLooksAtOneTileOnTheGridAndTwoHalfway) {
    Load({
        "#####",
        "#.B.#",
        "#..P#",
        "#.#.#",
        "#####",
    });
    constexpr ProbeResult Free = ProbeResult::Free, Blocked = ProbeResult::Blocked,
                          Breakable = ProbeResult::Breakable;
    struct Case {
        int32_t x, y, direction;
        ProbeResult expected;
    };
    const Case cases[] = {
        {320, 320, 1, Breakable},  // on tile (1,1): the block to the right
        {320, 640, 1, Free},       // on tile (1,2): floor to the right
        {320, 480, 1, Breakable},  // halfway between rows 1 and 2: floor and block ahead
        {320, 640, 0, Free},       // floor below (1,2)
        {480, 640, 0, Blocked},    // halfway between columns 1 and 2: floor and wall below
        {480, 640, 2, Breakable},  // the same place looking up: floor and block
        {640, 480, 3, Free},       // halfway between rows, looking left at two floors
        {960, 320, 2, Blocked},    // the top wall
        {960, 640, 1, Blocked},    // the right wall
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileProbe(c.x, c.y, c.direction), c.expected)
            << "at " << c.x << "," << c.y << " direction " << c.direction;
    }
}

TEST_F(PlayerWalk, NothingMovesOrAnimatesWhilePaused) {
    Load({
        "#######",
        "#P....#",
        "#######",
    });
    Frames(4, PadRight);
    const int32_t x = Player()->actor.x;
    Frames(1, PadButton1);  // the play scene toggles the pause after the player has moved
    ASSERT_EQ(Game().paused, 1);
    const int32_t pausedX = Player()->actor.x;
    EXPECT_EQ(pausedX, x + 16);
    const AnimSet before = Anim();
    Frames(30, PadRight);
    EXPECT_EQ(Player()->actor.x, pausedX);
    EXPECT_EQ(Player()->actor.moveX, 480 - pausedX);
    EXPECT_EQ(Anim().animIndex, before.animIndex);
    EXPECT_EQ(Anim().frame, before.frame);
    EXPECT_EQ(Anim().frameTimer, before.frameTimer);

    Frames(1, PadButton1);
    ASSERT_EQ(Game().paused, 0);
    Frames(1);
    EXPECT_EQ(Player()->actor.x, pausedX + 16) << "the step goes on where it stopped";
}

}  // namespace
