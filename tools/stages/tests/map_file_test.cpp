/*
 * Tests the map file codec. EncodeMapFile writes a 20-byte header followed by the tile bytes,
 * ParseMapFile reads them back, HeaderProblems judges the header against the data, and TileLayer
 * extracts the first layer. The header fields at offsets 4, 8 and 12 are 32-bit little-endian, and
 * the bytes at 16 and 17 are the chip width and height. Each parameterised case corrupts one field
 * of a valid 4 by 3 file and expects exactly one problem naming it.
 */
#include "map_file.h"

#include <gtest/gtest.h>

namespace stages {
namespace {

// Writes v little-endian over four existing bytes, so the vector must already reach at + 4.
void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(MapFile, EncodesTheHeaderLittleEndianAndRoundTrips) {
    TileGrid grid(3, 2);
    // Tile i holds 10i + 1, so every byte is distinct and its index can be read back.
    for (size_t i = 0; i < grid.tiles.size(); ++i) grid.tiles[i] = static_cast<uint8_t>(10 * i + 1);
    std::vector<uint8_t> bytes = EncodeMapFile(grid);
    ASSERT_EQ(bytes.size(), 20u + 6u);
    EXPECT_EQ(bytes[4], 6);   // dataSize
    EXPECT_EQ(bytes[8], 3);   // mapWidth
    EXPECT_EQ(bytes[12], 2);  // mapHeight
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17], 32);
    // Byte 24 is tile 4 after the 20-byte header: row 1 times width 3 plus column 1. It holds 41.
    EXPECT_EQ(bytes[20 + 4], 41);  // column 1, row 1

    base::Result<MapFile> parsed = ParseMapFile(bytes);
    ASSERT_TRUE(parsed) << parsed.error();
    const MapFile& map = *parsed;
    EXPECT_TRUE(HeaderProblems(map).empty());
    TileGrid back = TileLayer(map);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.tiles, grid.tiles);
}

TEST(MapFile, ExtraLayersAfterTheFirstAreAccepted) {
    TileGrid grid(2, 2, 3);
    std::vector<uint8_t> bytes = EncodeMapFile(grid);
    bytes.insert(bytes.end(), 4, 9);
    // dataSize becomes 8: the 4 bytes of the 2 by 2 layer plus the 4 appended bytes.
    PutU32(&bytes, 4, 8);
    base::Result<MapFile> parsed = ParseMapFile(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(HeaderProblems(*parsed).empty());
    EXPECT_EQ(TileLayer(*parsed).tiles, grid.tiles);
}

TEST(MapFile, AFileShorterThanTheHeaderIsRefused) {
    base::Result<MapFile> parsed = ParseMapFile(std::vector<uint8_t>(19, 0));
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find("19 bytes"), std::string::npos);
}

// The checker's side limit is the game's: a side the game loads passes, one it refuses does not,
// and the game's own check agrees on both.
TEST(MapFile, TheSideLimitIsTheGames) {
    for (const int width : {2000, static_cast<int>(MaxMapSide)}) {
        base::Result<MapFile> map = ParseMapFile(EncodeMapFile(TileGrid(width, 2, 1)));
        ASSERT_TRUE(map);
        EXPECT_TRUE(HeaderProblems(*map).empty()) << width;
        base::Result<void> playable = CheckMapHeader(map->header);
        EXPECT_TRUE(playable.ok()) << width << ": " << (playable ? "" : playable.error());
    }
    // One past the limit still parses; only the header checks refuse it.
    base::Result<MapFile> map = ParseMapFile(EncodeMapFile(TileGrid(MaxMapSide + 1, 2, 1)));
    ASSERT_TRUE(map);
    EXPECT_FALSE(HeaderProblems(*map).empty());
    EXPECT_FALSE(CheckMapHeader(map->header).ok());
}

struct HeaderCase {
    const char* name;
    size_t offset;    // where to write
    uint32_t value;   // 32-bit field, or a byte when offset >= 16
    size_t cutBytes;  // bytes dropped from the end
    const char* expected;
};

class HeaderProblemTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderProblemTest, IsReported) {
    const HeaderCase& c = GetParam();
    std::vector<uint8_t> bytes = EncodeMapFile(TileGrid(4, 3, 1));
    // Offsets 16 and up are one-byte fields, so only the low byte of value is written.
    if (c.offset >= 16) {
        bytes[c.offset] = static_cast<uint8_t>(c.value);
    } else {
        PutU32(&bytes, c.offset, c.value);
    }
    // The cut comes after the header edit, so 'file cut short' keeps dataSize 12 but leaves 11
    // tile bytes.
    bytes.resize(bytes.size() - c.cutBytes);
    base::Result<MapFile> map = ParseMapFile(bytes);
    ASSERT_TRUE(map);
    std::vector<std::string> problems = HeaderProblems(*map);
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
}

// Test names use the index because gtest parameter names may hold only letters, digits and
// underscores, and the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Map, HeaderProblemTest,
    testing::Values(HeaderCase{"data smaller than the map", 4, 11, 0, "fewer than the 12 tiles"},
                    HeaderCase{"zero width", 8, 0, 0, "outside 1..4096"},
                    HeaderCase{"huge height", 12, 5000, 0, "outside 1..4096"},
                    HeaderCase{"16-pixel chips", 16, 16, 0, "not 32x32"},
                    HeaderCase{"zero chip height", 17, 0, 0, "not 32x32"},
                    HeaderCase{"file cut short", 4, 12, 1, "holds 11 bytes"}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace stages
