// What the player meets: hazards under its centre, pickups, the goal before and after the last
// collectible, enemies, and what still counts once it is dying.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "actors/anim_set.h"
#include "actors/player.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"

namespace {

using namespace testsupport;

class PlayerContact : public StageFixture {
   protected:
    std::vector<int64_t> PlayFrames(int sound) const {
        std::vector<int64_t> out;
        for (const Played& p : SoundsPlayed()) {
            if (p.sound == sound) out.push_back(p.frame);
        }
        return out;
    }
    // Times the music was stopped since `mark` (an index into the platform's sound log).
    int MusicStops(size_t mark) const {
        int n = 0;
        const auto& events = plat::SoundEvents();
        for (size_t i = mark; i < events.size(); ++i) {
            n += !events[i].play && events[i].sound == Game().sounds[SoundMusic];
        }
        return n;
    }
    // Runs frames holding pad until the player leaves Playing; the frame it did, or -1.
    int64_t RunUntilNotPlaying(uint32_t pad, int limit) {
        for (int i = 0; i < limit; ++i) {
            Frames(1, pad);
            if (Player()->state != Playing) return frame();
        }
        return -1;
    }
};

TEST_F(PlayerContact, AHazardKillsOnlyWhenUnderTheCentreArea) {
    struct Case {
        std::vector<std::string> rows;
        uint32_t pad;
        int64_t deathFrame;  // -1: lives on
        int32_t x, y;        // where it stands at the death (or at the end)
    };
    // A step from a tile towards a hazard ends halfway, with the centre on the edge between the
    // two tiles: both count there, so the player dies at the end of that first step (frame 11)
    // and not a frame earlier. Standing still next to a hazard is safe.
    const Case cases[] = {
        {{"####", "#P^#", "####"}, PadRight, 11, 480, 320},
        {{"####", "#P~#", "####"}, PadRight, 11, 480, 320},
        {{"####", "#^P#", "####"}, PadLeft, 11, 480, 320},
        {{"###", "#P#", "#^#", "###"}, PadDown, 11, 320, 480},
        {{"###", "#^#", "#P#", "###"}, PadUp, 11, 320, 480},
        {{"####", "#P^#", "####"}, 0, -1, 320, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows[1] << " " << c.rows[2] << " pad " << c.pad);
        Load(c.rows);
        const int64_t start = frame();
        const size_t mark = plat::SoundEvents().size();
        const int64_t died = RunUntilNotPlaying(c.pad, 40);
        EXPECT_EQ(died < 0 ? -1 : died - start, c.deathFrame);
        EXPECT_EQ(Player()->actor.x, c.x);
        EXPECT_EQ(Player()->actor.y, c.y);
        if (c.deathFrame < 0) {
            EXPECT_TRUE(PlayFrames(SoundMiss).empty());
            continue;
        }
        EXPECT_EQ(Player()->state, Dying);
        EXPECT_EQ(PlayFrames(SoundMiss).size(), 1u);
        EXPECT_EQ(MusicStops(mark), 1);
        // Still on the hazard, it does not die again.
        Frames(20, c.pad);
        EXPECT_EQ(PlayFrames(SoundMiss).size(), 1u);
        EXPECT_EQ(MusicStops(mark), 1);
    }
}

TEST_F(PlayerContact, PickupsScoreAndLeaveTheStage) {
    struct Case {
        char mark;
        int sound;
        int32_t score, pickaxes, collectiblesLeft;
    };
    const Case cases[] = {
        {'*', SoundCollectible, 200, 0, 0},
        {'k', SoundPickaxe, 0, 1, 0},
        {'t', SoundTreasure, 1000, 0, 0},
        {'T', SoundTreasure, 3000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        Load({
            "######",
            std::string("#P") + c.mark + "..#",
            "######",
        });
        const int32_t scoreBefore = Game().score;
        Frames(1, PadRight);
        Frames(10);
        EXPECT_EQ(Game().score - scoreBefore, c.score);
        EXPECT_EQ(Game().pickaxes, c.pickaxes);
        EXPECT_EQ(Game().collectiblesLeft, c.collectiblesLeft);
        EXPECT_EQ(PlayFrames(c.sound).size(), 1u);
        EXPECT_EQ(Game().collectibles->count + Game().bonusItems->count, 0);
        EXPECT_EQ(Player()->box.other, nullptr);
        EXPECT_EQ(Player()->state, Playing);
    }
}

TEST_F(PlayerContact, TheLastCollectibleAlsoOpensTheGoalOnTheSameFrame) {
    Load({
        "#######",
        "#P**..#",
        "#######",
    });
    ASSERT_EQ(Game().collectiblesLeft, 2);
    Frames(1, PadRight);
    Frames(30, PadRight);
    EXPECT_EQ(Game().collectiblesLeft, 0);
    EXPECT_EQ(Game().score, 400);
    const std::vector<int64_t> taken = PlayFrames(SoundCollectible);
    const std::vector<int64_t> opened = PlayFrames(SoundGoalOpen);
    ASSERT_EQ(taken.size(), 2u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_LT(taken[0], taken[1]);
    EXPECT_EQ(opened[0], taken[1]);
}

TEST_F(PlayerContact, TheGoalClearsOnlyOnceNoCollectibleIsLeft) {
    Load({
        "#######",
        "#G.P*.#",
        "#######",
    });
    const size_t mark = plat::SoundEvents().size();
    // Onto the goal and standing on it while a collectible remains: nothing happens.
    Frames(1, PadLeft);
    Frames(40, PadLeft);
    ASSERT_EQ(Player()->actor.x, 320);
    EXPECT_EQ(Player()->state, Playing);
    EXPECT_TRUE(PlayFrames(SoundGoal).empty());

    Frames(60, PadRight);
    ASSERT_EQ(Game().collectiblesLeft, 0);
    EXPECT_EQ(Player()->state, Playing);

    const int64_t start = frame();
    const int64_t cleared = RunUntilNotPlaying(PadLeft, 60);
    ASSERT_GT(cleared, 0);
    EXPECT_EQ(Player()->state, Clearing);
    EXPECT_EQ(PlayFrames(SoundGoal).size(), 1u);
    EXPECT_EQ(MusicStops(mark), 1);
    // The goal's box is met 150 apart (the player's box at 464, the goal at 320), and the player
    // handles it on its next update, one more frame of walking on.
    EXPECT_EQ(Player()->actor.x, 448) << "after " << cleared - start << " frames";

    // The step under way is finished, then the player stands still in the clearing pose.
    Frames(30, PadLeft);
    EXPECT_EQ(Player()->actor.x % PlayerStep, 0);
    EXPECT_EQ(Player()->actor.moveX, 0);
    EXPECT_EQ(Game().animSets[0].animIndex, 8);
    EXPECT_EQ(Game().animSets[0].frame, 0);
}

TEST_F(PlayerContact, AnEnemyContactStartsDying) {
    Load({
        "######",
        "#P.7##",
        "######",
    });
    const size_t mark = plat::SoundEvents().size();
    const int64_t start = frame();
    const int64_t died = RunUntilNotPlaying(PadRight, 60);
    ASSERT_GT(died, 0) << "the enemy was never met";
    EXPECT_EQ(Player()->state, Dying);
    EXPECT_EQ(PlayFrames(SoundMiss).size(), 1u);
    EXPECT_EQ(MusicStops(mark), 1);
    // Met when the two positions are at most 160 apart.
    const auto* enemy = TaskRecord<Actor>(Game().enemies->head->actor);
    EXPECT_LE(std::abs(enemy->x - Player()->actor.x), 160 + PlayerSpeed)
        << "at frame " << died - start;
    EXPECT_EQ(enemy->y, Player()->actor.y);
    Frames(20, PadRight);
    EXPECT_EQ(PlayFrames(SoundMiss).size(), 1u) << "an enemy met again while dying is ignored";
    EXPECT_EQ(Player()->actor.moveX, 0);
    EXPECT_EQ(Game().animSets[0].animIndex, 9);
    EXPECT_EQ(Game().animSets[0].frame, 0);
}

TEST_F(PlayerContact, DyingFinishesTheStepAndStillTakesWhatItTouches) {
    Load({
        "#####",
        "#P*.#",
        "#####",
    });
    // The stage time runs out on frame 4, in the middle of the first step.
    Game().stageTime = 1;
    Game().timeTick = 26;
    Frames(1, PadRight);
    Frames(3, PadRight);
    ASSERT_EQ(Player()->state, Dying);
    EXPECT_EQ(Player()->actor.x, 368);
    Frames(20, PadRight);
    EXPECT_EQ(Player()->actor.x, 480) << "the step is finished, and no other started";
    EXPECT_EQ(Game().collectiblesLeft, 0);
    EXPECT_EQ(Game().score, 200);
    EXPECT_EQ(PlayFrames(SoundCollectible).size(), 1u);
    EXPECT_EQ(PlayFrames(SoundGoalOpen).size(), 1u);
    EXPECT_EQ(Player()->state, Dying);
}

TEST_F(PlayerContact, TheOpenGoalIsIgnoredWhileDying) {
    // No collectible: the goal is open from the start.
    Load({
        "#####",
        "#PG.#",
        "#####",
    });
    // Time runs out on frame 12, as the second step (onto the goal) begins.
    Game().stageTime = 1;
    Game().timeTick = 18;
    Frames(1, PadRight);
    Frames(30, PadRight);
    EXPECT_EQ(Player()->actor.x, 640) << "ends its step on the goal";
    EXPECT_EQ(Player()->state, Dying);
    EXPECT_TRUE(PlayFrames(SoundGoal).empty());
    EXPECT_EQ(PlayFrames(SoundMiss).size(), 1u);
}

}  // namespace
