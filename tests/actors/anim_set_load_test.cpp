// Loading animation set files: the layout, the eight sets of the game, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/anim_set.h"
#include "anim_fixture.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace actors_test {
namespace {

using AnimSetLoadTest = GameFolderTest;

struct LoadedSet {
    AnimSet set{};
    LoadedSet() { AnimSetInit(&set); }
    ~LoadedSet() { AnimSetDestroy(&set); }
};

std::vector<std::pair<int32_t, int32_t>> Sources(const AnimSeq& seq) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < seq.frameCount; ++i)
        out.emplace_back(seq.frames[i].srcX, seq.frames[i].srcY);
    return out;
}

TEST_F(AnimSetLoadTest, ReadsPathCellsAndAnimationsInFileOrderAndIgnoresTrailingBytes) {
    const std::string body =
        SetFile(kSheetPath, 16, 8, {{3, 1, {{0, 0}, {2, 1}, {65535, 3}}}, {0, 0, {{1, 5}}}});
    WriteFile("adt_t/a.dat", body + std::string("\x07\x00\x09junk", 7));
    LoadedSet loaded;
    AnimSet& set = loaded.set;
    set.animIndex = 5;  // a reload starts from an empty set, state included
    ASSERT_EQ(AnimSetLoad(&set, "adt_t/a.dat"), 1);

    EXPECT_STREQ(set.imageName, kSheetPath);
    EXPECT_EQ(set.cellWidth, 16);
    EXPECT_EQ(set.cellHeight, 8);
    EXPECT_EQ(set.file, 0);
    EXPECT_GE(set.image, 0);
    EXPECT_EQ(set.animIndex, 0);
    ASSERT_EQ(set.animCount, 2);
    EXPECT_EQ(set.anims[0].duration, 3);
    EXPECT_EQ(set.anims[0].loop, 1);
    EXPECT_EQ(Sources(set.anims[0]),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {32, 8}, {65535 * 16, 24}}));
    EXPECT_EQ(set.anims[1].duration, 0);
    EXPECT_EQ(set.anims[1].loop, 0);
    EXPECT_EQ(Sources(set.anims[1]), (std::vector<std::pair<int32_t, int32_t>>{{16, 40}}));
}

TEST_F(AnimSetLoadTest, FullSixteenBitFieldsAndLoopByteReadUnsigned) {
    WriteFile("adt_t/a.dat", SetFile("", 0xFFFF, 0x8001, {{0xFFFF, 0xFF, {{1, 1}}}}));
    LoadedSet loaded;
    ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/a.dat"), 1);
    EXPECT_EQ(loaded.set.cellWidth, 0xFFFF);
    EXPECT_EQ(loaded.set.cellHeight, 0x8001);
    ASSERT_EQ(loaded.set.animCount, 1);
    EXPECT_EQ(loaded.set.anims[0].duration, 0xFFFF);
    EXPECT_EQ(loaded.set.anims[0].loop, 0xFF);
    EXPECT_EQ(loaded.set.anims[0].frames[0].srcX, 0xFFFF);
    EXPECT_EQ(loaded.set.anims[0].frames[0].srcY, 0x8001);
}

TEST_F(AnimSetLoadTest, AnEmptyImagePathPutsTheCellWidthAtOffsetOne) {
    WriteFile("adt_t/a.dat", std::string("\0\x0c\0\x0a\0\x01\0\x02\0\x01\x01\0\x03\0\x04\0", 16));
    LoadedSet loaded;
    ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/a.dat"), 1);
    EXPECT_EQ(loaded.set.imageName[0], '\0');
    EXPECT_EQ(loaded.set.image, plat::NoImage);
    EXPECT_EQ(loaded.set.cellWidth, 12);
    EXPECT_EQ(loaded.set.cellHeight, 10);
    ASSERT_EQ(loaded.set.animCount, 1);
    EXPECT_EQ(loaded.set.anims[0].duration, 2);
    EXPECT_EQ(loaded.set.anims[0].loop, 1);
    EXPECT_EQ(Sources(loaded.set.anims[0]), (std::vector<std::pair<int32_t, int32_t>>{{36, 40}}));
}

TEST_F(AnimSetLoadTest, APathOf259CharactersIsTheLongestAccepted) {
    const std::string longest(259, 'p');
    WriteFile("adt_t/a.dat", SetFile(longest, 4, 4, {{0, 1, {{0, 0}}}}));
    LoadedSet loaded;
    ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/a.dat"), 1);
    EXPECT_EQ(std::string(loaded.set.imageName), longest);
    EXPECT_EQ(loaded.set.animCount, 1);
}

TEST_F(AnimSetLoadTest, MissingOrEmptyFilesFailAndLeaveTheSetEmpty) {
    WriteFile("adt_t/empty.dat", "");
    for (const char* path : {"adt_t/missing.dat", "adt_t/empty.dat", "", "../adt_t/empty.dat"}) {
        LoadedSet loaded;
        EXPECT_EQ(AnimSetLoad(&loaded.set, path), 0) << path;
        ExpectEmpty(loaded.set);
    }
    LoadedSet loaded;
    EXPECT_EQ(AnimSetLoad(&loaded.set, nullptr), 0);
    EXPECT_EQ(AnimSetLoad(nullptr, "adt_t/empty.dat"), 0);
}

// Files whose header cannot be trusted are refused whole; no image is loaded for them even when
// their path names a real one.
TEST_F(AnimSetLoadTest, DamagedHeadersAreRefusedWhole) {
    const std::string ok = SetFile(kSheetPath, 4, 4, {{0, 1, {{0, 0}}}});
    const size_t header = std::string(kSheetPath).size() + 1;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"no zero byte ends the path", std::string(kSheetPath)},
        {"a path of 260 bytes", SetFile(std::string(260, 'p'), 4, 4, {{0, 1, {{0, 0}}}})},
        {"a path of 4000 bytes", SetFile(std::string(4000, 'p'), 4, 4, {{0, 1, {{0, 0}}}})},
        {"the path and nothing else", ok.substr(0, header)},
        {"the header one byte short", ok.substr(0, header + 5)},
        {"a column beyond 2^31 pixels",
         SetFile(kSheetPath, 0xFFFF, 4, {{0, 1, {{0, 0}}}, {0, 1, {{0x8001, 0}}}})},
        {"a row beyond 2^31 pixels", SetFile(kSheetPath, 4, 0x8001, {{0, 1, {{0, 0xFFFF}}}})},
    };
    for (const Case& c : cases) {
        WriteFile("adt_t/bad.dat", c.bytes);
        LoadedSet loaded;
        EXPECT_EQ(AnimSetLoad(&loaded.set, "adt_t/bad.dat"), 0) << c.what;
        ExpectEmpty(loaded.set);
    }
    // The largest cell position that fits is kept.
    WriteFile("adt_t/edge.dat", SetFile(kSheetPath, 0x8000, 4, {{0, 1, {{0xFFFF, 0}}}}));
    LoadedSet edge;
    ASSERT_EQ(AnimSetLoad(&edge.set, "adt_t/edge.dat"), 1);
    EXPECT_EQ(edge.set.anims[0].frames[0].srcX, 0x7FFF8000);
}

// A file cut short keeps the animations that are whole, under their own numbers.
TEST_F(AnimSetLoadTest, ShortFilesKeepTheirWholeAnimations) {
    const std::vector<SeqDef> seqs = {{1, 1, {{0, 0}, {1, 0}}}, {2, 0, {{2, 0}, {3, 0}, {0, 1}}}};
    const std::string full = SetFile(kSheetPath, 4, 4, seqs);
    const size_t header = std::string(kSheetPath).size() + 7;
    const size_t firstEnd = header + 5 + 2 * 4;
    struct Case {
        const char* what;
        std::string bytes;
        int32_t whole;
    };
    Bytes declaresMore;
    declaresMore.Text(kSheetPath).U8(0).U16(4).U16(4).U16(40000);
    AddSeq(declaresMore, seqs[0]);
    const std::vector<Case> cases = {
        {"the last frame entry one byte short", full.substr(0, full.size() - 1), 1},
        {"the second record header cut", full.substr(0, firstEnd + 3), 1},
        {"cut right after the first animation", full.substr(0, firstEnd), 1},
        {"the first animation cut", full.substr(0, firstEnd - 4), 0},
        {"only the header", full.substr(0, header), 0},
        {"a count of 40000 with one animation there", declaresMore.data, 1},
    };
    for (const Case& c : cases) {
        WriteFile("adt_t/cut.dat", c.bytes);
        LoadedSet loaded;
        ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/cut.dat"), 1) << c.what;
        EXPECT_STREQ(loaded.set.imageName, kSheetPath) << c.what;
        ASSERT_EQ(loaded.set.animCount, c.whole) << c.what;
        if (c.whole == 0) {
            EXPECT_EQ(loaded.set.anims, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(loaded.set.anims[0].duration, 1) << c.what;
        EXPECT_EQ(Sources(loaded.set.anims[0]),
                  (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {4, 0}}))
            << c.what;
    }
}

TEST_F(AnimSetLoadTest, AnAnimationWithoutFramesKeepsItsNumber) {
    WriteFile("adt_t/a.dat",
              SetFile(kSheetPath, 4, 4, {{0, 1, {{0, 0}}}, {5, 1, {}}, {0, 1, {{3, 1}}}}));
    LoadedSet loaded;
    ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/a.dat"), 1);
    ASSERT_EQ(loaded.set.animCount, 3);
    EXPECT_EQ(loaded.set.anims[1].duration, 5);
    EXPECT_EQ(loaded.set.anims[1].frameCount, 0);
    EXPECT_EQ(loaded.set.anims[1].frames, nullptr);
    EXPECT_EQ(Sources(loaded.set.anims[2]), (std::vector<std::pair<int32_t, int32_t>>{{12, 4}}));
}

TEST_F(AnimSetLoadTest, ASetWithNoAnimationsLoadsEmptyTables) {
    WriteFile("adt_t/a.dat", SetFile(kSheetPath, 4, 4, {}));
    LoadedSet loaded;
    ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/a.dat"), 1);
    EXPECT_EQ(loaded.set.animCount, 0);
    EXPECT_EQ(loaded.set.anims, nullptr);
    EXPECT_GE(loaded.set.image, 0);
}

TEST_F(AnimSetLoadTest, LoadingAgainReplacesTheTablesAndAFailedReloadEmptiesTheSet) {
    WriteFile("adt_t/a.dat", SetFile(kSheetPath, 4, 4, {{0, 1, {{0, 0}}}, {0, 1, {{1, 0}}}}));
    WriteFile("adt_t/b.dat", SetFile("grp_t/other.png", 8, 8, {{7, 0, {{1, 1}, {2, 2}}}}));
    LoadedSet loaded;
    ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/a.dat"), 1);
    ASSERT_EQ(AnimSetLoad(&loaded.set, "adt_t/b.dat"), 1);
    EXPECT_STREQ(loaded.set.imageName, "grp_t/other.png");
    EXPECT_EQ(loaded.set.image, plat::NoImage);
    ASSERT_EQ(loaded.set.animCount, 1);
    EXPECT_EQ(Sources(loaded.set.anims[0]),
              (std::vector<std::pair<int32_t, int32_t>>{{8, 8}, {16, 16}}));
    EXPECT_EQ(AnimSetLoad(&loaded.set, "adt_t/missing.dat"), 0);
    ExpectEmpty(loaded.set);
}

TEST_F(AnimSetLoadTest, TheEightSetsLoadInOrderAndAMissingOrBrokenOneStaysEmpty) {
    for (int i = 1; i <= 8; ++i) {
        if (i == 3) continue;
        const std::string path = "adt_t/anm00" + std::to_string(i) + ".dat";
        // Set n has n animations, so each set shows which file it came from.
        std::vector<SeqDef> seqs(i, SeqDef{0, 1, {{0, 0}}});
        WriteFile(path, i == 6 ? std::string(kSheetPath) : SetFile(kSheetPath, 4, 4, seqs));
    }
    AnimSetsLoadAll();
    ASSERT_NE(Game().animSets, nullptr);
    for (int i = 0; i < AnimSetCount; ++i) {
        const AnimSet& set = Game().animSets[i];
        if (i == 2 || i == 5) {
            ExpectEmpty(set);
        } else {
            EXPECT_EQ(set.animCount, i + 1) << i;
            EXPECT_GE(set.image, 0) << i;
        }
    }
    AnimSetsFreeAll();
    EXPECT_EQ(Game().animSets, nullptr);
    AnimSetsFreeAll();  // nothing left to free
}

}  // namespace
}  // namespace actors_test
