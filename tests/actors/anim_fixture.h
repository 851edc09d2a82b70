// Shared by the actor tests: set files made byte by byte, a temporary game folder on the headless
// back end, a cell sheet of known colours and an off-screen surface to draw into.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "actors/anim_set.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace actors_test {

namespace fs = std::filesystem;

// A set file, byte by byte.
struct Bytes {
    std::string data;
    Bytes& Text(const std::string& text) {
        data += text;
        return *this;
    }
    Bytes& U8(uint8_t v) {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
};

struct SeqDef {
    uint16_t duration;
    uint8_t loop;
    std::vector<std::pair<uint16_t, uint16_t>> cells;  // column, row
};

inline Bytes& AddSeq(Bytes& bytes, const SeqDef& seq) {
    bytes.U16(seq.duration).U8(seq.loop).U16(static_cast<uint16_t>(seq.cells.size()));
    for (auto [column, row] : seq.cells) bytes.U16(column).U16(row);
    return bytes;
}

// A well-formed set file.
inline std::string SetFile(const std::string& image, uint16_t cellWidth, uint16_t cellHeight,
                           const std::vector<SeqDef>& seqs) {
    Bytes bytes;
    bytes.Text(image).U8(0).U16(cellWidth).U16(cellHeight).U16(static_cast<uint16_t>(seqs.size()));
    for (const SeqDef& seq : seqs) AddSeq(bytes, seq);
    return bytes.data;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// What an empty set looks like.
inline void ExpectEmpty(const AnimSet& set) {
    EXPECT_EQ(set.imageName[0], '\0');
    EXPECT_EQ(set.animCount, 0);
    EXPECT_EQ(set.anims, nullptr);
    EXPECT_EQ(set.image, plat::NoImage);
    EXPECT_EQ(set.file, 0);
}

// Cells of the sheet are 4 x 4 pixels, 4 across and 2 down; every cell is one colour.
constexpr int kCell = 4;
constexpr const char* kSheetPath = "grp_t/sheet.png";

inline uint32_t CellColour(int column, int row) {
    return plat::MakeColour(30 + 50 * column, 40 + 100 * row, 200);
}

// A temporary working directory holding the game's relative paths, the headless platform, and a
// 32 x 32 draw target of a known background. Restores the game-state fields the tests touch.
class GameFolderTest : public ::testing::Test {
   protected:
    static constexpr int kTargetSide = 32;

    void SetUp() override {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "zq-actors-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        plat::SelectBackend(plat::Backend::Headless);
        ASSERT_EQ(plat::InitPlatform(), 0);
        savedGame_ = Game();
        Game().cameraX = 0;
        Game().cameraY = 0;
        Game().playerBox = nullptr;
        Game().animSets = nullptr;
        plat::SetDrawableImageCreation(1);
        MakeSheet();
        target_ = plat::MakeOffscreenSurface(kTargetSide, kTargetSide, 0);
        ASSERT_GE(target_, 0);
        plat::SetDrawableImageCreation(0);
        ASSERT_EQ(plat::SetDrawTarget(target_), 0);
        plat::ClearDrawTarget();
    }
    void TearDown() override {
        Game() = savedGame_;
        plat::EndPlatform();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    // The top-left pixel of cell (1, 0) is the transparent colour.
    void MakeSheet() {
        const int sheet = plat::MakeOffscreenSurface(4 * kCell, 2 * kCell, 0);
        ASSERT_GE(sheet, 0);
        ASSERT_EQ(plat::SetDrawTarget(sheet), 0);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 4; ++column) {
                plat::DrawBox(column * kCell, row * kCell, (column + 1) * kCell, (row + 1) * kCell,
                              CellColour(column, row), 1);
            }
        }
        plat::DrawBox(kCell, 0, kCell + 1, 1, plat::MakeColour(0, 128, 128), 1);
        fs::create_directories("grp_t");
        ASSERT_TRUE(plat::SaveImagePng(sheet, kSheetPath));
    }

    uint32_t At(int x, int y) const { return plat::ImagePixels(target_)[y * kTargetSide + x]; }
    std::vector<uint32_t> Pixels() const {
        const uint32_t* p = plat::ImagePixels(target_);
        return std::vector<uint32_t>(p, p + kTargetSide * kTargetSide);
    }
    // The draw target is cleared to black.
    static uint32_t Background() { return plat::MakeColour(0, 0, 0); }

    fs::path previous_, dir_;
    GameState savedGame_{};
    int target_ = -1;
};

}  // namespace actors_test
