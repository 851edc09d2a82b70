// The stage loader: what a good map spawns, and every kind of bad map refused before anything
// is spawned.
#include <gtest/gtest.h>

#include <fstream>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "actors/enemy.h"
#include "core/frame_loop.h"
#include "flow/scene.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "support/stage_fixture.h"
#include "world/stage_map.h"

namespace {

using testsupport::StageFixture;

// Builds a 20-byte map header: four little-endian 32-bit fields (a 0, the tile byte count, the
// width and the height), then the tile width, the tile height and two fixed bytes. Passing 0 for
// either tile size is how the tests reach the tile-size refusal.
std::string Header(uint32_t dataSize, uint32_t width, uint32_t height, uint8_t chipW = 32,
                   uint8_t chipH = 32) {
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    u32(0);
    u32(dataSize);
    u32(width);
    u32(height);
    out.push_back(static_cast<char>(chipW));
    out.push_back(static_cast<char>(chipH));
    out.push_back(1);
    out.push_back(8);
    return out;
}

// A 3x3 room: walls around a player start.
std::string Room(char middle = 68) {
    // Nine tile bytes, row by row: eight walls of value 1 around the middle byte. The default 68
    // is the player start; Room(3) puts floor there instead, which leaves the map with no start.
    return std::string("\x01\x01\x01\x01", 4) + middle + "\x01\x01\x01\x01";
}

class StageLoadTest : public StageFixture {
   protected:
    // Writes the file as stage 1 and loads it; the refusal message, if any.
    std::string LoadBytes(const std::string& bytes, bool write = true) {
        // With write false the file on disk is left as it is, so a test can delete it first and
        // reach the cannot-be-opened refusal. The stage is set to 1 so that StageReset reads the
        // same path StagePath(1) wrote. Stderr is captured around the reset because that is where
        // a refusal is reported.
        if (write) std::ofstream(StagePath(1), std::ios::binary) << bytes;
        Game().stage = 1;
        testing::internal::CaptureStderr();
        StageReset(StageResetKind::StartAfresh);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(StageLoadTest, RefusesEveryBadMapBeforeSpawningAnything) {
    // A 9x9 map with one player start and 80 collectible marks: more spawns than the task pool can
    // take, as the last case expects.
    std::string tooMany = Header(9 * 9, 9, 9);
    for (int i = 0; i < 81; ++i) tooMany.push_back(i == 0 ? 68 : 50);
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {"", "shorter than its 20-byte header"},
        {Header(9, 3, 3).substr(0, 12), "shorter than its 20-byte header"},
        {Header(9, 3, 3, 0, 32) + Room(), "tile size of 0"},
        {Header(9, 3, 3, 32, 0) + Room(), "tile size of 0"},
        {Header(0, 0, 3) + "", "map size of 0x3"},
        {Header(8, 3, 3) + Room().substr(0, 8), "fewer tile bytes"},
        {Header(9, 3, 3) + Room().substr(0, 6), "shorter than its header says"},
        {Header(0xFFFFFFF0u, 3, 3) + Room(), "shorter than its header says"},
        {Header(9, 3, 3) + Room(3), "no player start"},
        {Header(4, 2, 2) + std::string("\x44\x44\x44\x01", 4), "3 player starts"},
        {tooMany, "more than the task pool"},
    };
    // Every case must give a message that names the stage file, says why, and is exactly one line
    // ending in a newline. It must also end the run as StageRefused with no map, player, HUD,
    // transition or collectible left behind, so a refusal spawns nothing at all.
    for (const auto& c : cases) {
        const std::string message = LoadBytes(c.bytes);
        EXPECT_NE(message.find("map_t/area01.fmf"), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
        EXPECT_EQ(GameRunEnd(), RunEnd::StageRefused) << c.says;
        EXPECT_EQ(Game().map, nullptr);
        EXPECT_EQ(Game().player, nullptr);
        EXPECT_EQ(Game().hud, nullptr);
        EXPECT_EQ(Game().transition, nullptr);
        EXPECT_EQ(Game().collectibles->count, 0);
    }
    // With the file gone, the loader cannot even open it, which is refused the same way.
    std::remove(StagePath(1).c_str());
    EXPECT_NE(LoadBytes("", false).find("cannot be opened"), std::string::npos);
    EXPECT_EQ(GameRunEnd(), RunEnd::StageRefused);
}

TEST_F(StageLoadTest, SpawnsInRowOrderAndTurnsMarksIntoFloor) {
    // Two goal marks: the first in row order spawns, both become floor; 66, 51 and 65 stay.
    // Row 3 holds two values outside the spawn table, 51 and 65.
    const std::vector<uint8_t> tiles = {
        1, 1,  1,  1,  1,  1, 1,   1, 1,  1,  //
        1, 64, 50, 3,  67, 3, 114, 3, 64, 1,  //
        1, 66, 68, 50, 54, 3, 55,  3, 98, 1,  //
        1, 51, 65, 3,  3,  3, 3,   3, 50, 1,  //
        1, 1,  1,  1,  1,  1, 1,   1, 1,  1,
    };
    LoadTiles(10, 5, tiles);
    ASSERT_NE(Game().goal, nullptr);
    // Actor coordinates are 320 per tile, so the goal at column 1 sits at x 320; the mark at
    // column 8 spawns nothing but still becomes floor.
    EXPECT_EQ(TaskRecord<ItemRecord>(Game().goal)->actor.x, 1 * 320);
    EXPECT_EQ(TileAt(1, 1), 3);
    EXPECT_EQ(TileAt(8, 1), 3);
    EXPECT_EQ(TileAt(1, 2), 66);
    EXPECT_EQ(TileAt(1, 3), 51);
    EXPECT_EQ(TileAt(2, 3), 65);
    // Three collectible marks, at (2,1), (3,2) and (8,3), so three must be collected before the
    // goal opens.
    EXPECT_EQ(Game().collectiblesLeft, 3);
    ASSERT_EQ(Game().collectibles->count, 3);
    // Row by row: (2,1), (3,2), (8,3).
    const ActorNode* n = Game().collectibles->head;
    EXPECT_EQ(TaskRecord<ItemRecord>(n->actor)->actor.x, 2 * 320);
    EXPECT_EQ(TaskRecord<ItemRecord>(n->next->actor)->actor.y, 2 * 320);
    EXPECT_EQ(TaskRecord<ItemRecord>(n->next->next->actor)->actor.x, 8 * 320);
    // Bonus items: pickaxe, treasure 1000, treasure 3000 with their kinds.
    ASSERT_EQ(Game().bonusItems->count, 3);
    // Bonus items spawn in row order: the pickaxe at (4,1), then 54 at (4,2) and 55 at (6,2). Each
    // gets its own hit kind and animation index.
    const int expectedKinds[] = {HitKindPickaxe, HitKindTreasure1000, HitKindTreasure3000};
    const int expectedAnims[] = {0, 1, 2};
    int i = 0;
    for (const ActorNode* node = Game().bonusItems->head; node; node = node->next, ++i) {
        EXPECT_EQ(TaskRecord<ItemRecord>(node->actor)->box.kind, expectedKinds[i]);
        EXPECT_EQ(TaskRecord<ItemRecord>(node->actor)->animIndex, expectedAnims[i]);
    }
    // The enemies are 114 at (6,1) and 98 at (8,2).
    ASSERT_EQ(Game().enemies->count, 2);
    ASSERT_NE(Game().player, nullptr);
    EXPECT_EQ(Player()->actor.x, 2 * 320);
    EXPECT_EQ(Player()->actor.y, 2 * 320);
    EXPECT_EQ(Game().playerBox, &Player()->box);
    EXPECT_NE(Game().hud, nullptr);
    ASSERT_NE(Game().transition, nullptr);
    EXPECT_EQ(Game().map->viewColumns, 12);
    EXPECT_EQ(Game().map->viewRows, 9);
    EXPECT_EQ(Game().map->theme, 0);
    // The music starts looping at the end of the load.
    const auto played = SoundsPlayed();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().sound, SoundMusic);
}

TEST_F(StageLoadTest, ExtraLayersAreReadAndIgnoredAndAMapWithoutCollectiblesHasAnOpenGoal) {
    std::vector<uint8_t> tiles = {1, 1, 1, 1, 68, 64, 1, 1, 1};
    // Doubling the vector appends a second 3x3 layer of 50s. Only the first layer spawns, so there
    // are no collectibles, and the goal exists with nothing left to collect.
    tiles.resize(tiles.size() * 2, 50);  // a second layer full of collectible marks
    LoadTiles(3, 3, tiles);
    EXPECT_EQ(Game().collectiblesLeft, 0);
    EXPECT_EQ(Game().collectibles->count, 0);
    EXPECT_NE(Game().goal, nullptr);
}

TEST_F(StageLoadTest, EachLoadReplacesTheMapAndItsTileSheet) {
    Load({"###", "#P#", "###"});
    const int firstSheet = Game().map->chipImage;
    StageReset(StageResetKind::StartAfresh);
    // A fresh load gives the map a new tile sheet image. The old one no longer reports a size, so
    // it has been released.
    EXPECT_NE(Game().map->chipImage, firstSheet);
    int w = 0, h = 0;
    EXPECT_FALSE(plat::ImageSize(firstSheet, &w, &h));
    EXPECT_TRUE(plat::ImageSize(Game().map->chipImage, &w, &h));
}

}  // namespace
