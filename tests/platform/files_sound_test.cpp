// Asset files by relative path, and sounds with their event log, on the headless back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Builds a minimal PCM WAV in memory: the RIFF header, a 16-byte format chunk and an 8-byte data
// chunk, 52 bytes in all.
std::string TinyWav() {
    // 44-byte header for 16-bit mono 44100 Hz, then four samples of silence.
    std::string wav = "RIFF";
    // Appends little-endian, lowest byte first: 16 becomes the bytes 16, 0, 0, 0.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(char(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) wav.push_back(char(v >> (8 * i)));
    };
    // The RIFF size counts everything after this field: 36 header bytes plus 8 data bytes.
    u32(36 + 8);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    // Byte rate is 44100 samples a second times 2 bytes a sample; the block align of 2 below is
    // one channel of 16 bits.
    u32(88200);
    u16(2);
    u16(16);
    wav += "data";
    u32(8);
    wav.append(8, '\0');
    return wav;
}

class AssetFilesTest : public ::testing::Test {
   protected:
    // Changes the working directory to dir_/game so relative asset paths resolve there;
    // outside.txt lies one level up and is reachable only by leaving that folder.
    void SetUp() override {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "zq-files-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        fs::create_directories(dir_ / "game" / "se_t");
        fs::current_path(dir_ / "game");
        std::ofstream("se_t/a.wav", std::ios::binary) << TinyWav();
        std::ofstream("se_t/text.txt", std::ios::binary) << "hello, world";
        std::ofstream(dir_ / "outside.txt", std::ios::binary) << "secret";
        plat::SelectBackend(plat::Backend::Headless);
        ASSERT_EQ(plat::InitPlatform(), 0);
    }
    // Ends the platform before restoring the directory and deleting the files it may still refer
    // to.
    void TearDown() override {
        plat::EndPlatform();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    fs::path previous_, dir_;
};

TEST_F(AssetFilesTest, ReadsByRelativePathInPiecesAndClosesOnce) {
    EXPECT_EQ(plat::FileSize("se_t/text.txt"), 12);
    // A backslash separator gives the same size as a slash.
    EXPECT_EQ(plat::FileSize("se_t\\text.txt"), 12);
    EXPECT_EQ(plat::FileSize("se_t/missing.txt"), -1);
    const int handle = plat::OpenFile("se_t/text.txt", 0);
    // An open handle is positive; a failed open returns 0.
    ASSERT_GT(handle, 0);
    char buffer[16] = {};
    EXPECT_EQ(plat::ReadFile(buffer, 5, handle), 5);
    // Reads go on from where the last stopped: after 5 bytes, asking for 100 gives the remaining 7
    // of 12, and the next read gives 0.
    EXPECT_EQ(plat::ReadFile(buffer + 5, 100, handle), 7);
    EXPECT_EQ(std::string(buffer), "hello, world");
    EXPECT_EQ(plat::ReadFile(buffer, 1, handle), 0);
    EXPECT_EQ(plat::CloseFile(handle), 0);
    // A second close fails with -1, and reading a closed handle gives 0 bytes.
    EXPECT_EQ(plat::CloseFile(handle), -1);
    EXPECT_EQ(plat::ReadFile(buffer, 1, handle), 0);
    EXPECT_EQ(plat::OpenFile("se_t/missing.txt", 0), 0);
}

// The whole-asset read the image and sound loaders go through: the bytes, or why there are none.
TEST_F(AssetFilesTest, AWholeAssetReadSaysWhyItFailed) {
    base::Result<std::vector<uint8_t>> text = plat::detail::ReadAssetBytes("se_t/text.txt", 12);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(std::string(text->begin(), text->end()), "hello, world");
    struct Case {
        const char* path;
        int64_t maxBytes;
        const char* why;
    };
    // Each reason starts with the path as given; a cap one byte below the 12-byte file names the
    // cap, and leaving the game folder reads as a file that cannot be opened.
    for (const Case& c :
         {Case{"se_t/missing.txt", 100, "se_t/missing.txt cannot be opened"},
          Case{"se_t/text.txt", 11, "se_t/text.txt is larger than the 11 bytes allowed"},
          Case{"../outside.txt", 100, "../outside.txt cannot be opened"}}) {
        base::Result<std::vector<uint8_t>> read = plat::detail::ReadAssetBytes(c.path, c.maxBytes);
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.error(), c.why);
    }
}

TEST_F(AssetFilesTest, PathsThatLeaveTheGameFolderAreRefused) {
    const std::string outside = (dir_ / "outside.txt").string();
    for (const std::string& path :
         {std::string("../outside.txt"), std::string("se_t/../../outside.txt"),
          std::string("..\\outside.txt"), outside, std::string("")}) {
        // A refused path looks like a missing file: size -1 and handle 0, for the absolute path
        // and the empty string too.
        EXPECT_EQ(plat::FileSize(path.c_str()), -1) << path;
        EXPECT_EQ(plat::OpenFile(path.c_str(), 0), 0) << path;
    }
}

TEST_F(AssetFilesTest, SoundsLoadAndEveryPlayAndStopIsLoggedWithItsPass) {
    const size_t before = plat::SoundEvents().size();
    const int sound = plat::LoadSound("se_t/a.wav", 3, -1);
    ASSERT_GE(sound, 0);
    EXPECT_EQ(plat::LoadSound("se_t/text.txt", 3, -1), -1);
    EXPECT_EQ(plat::LoadSound("se_t/missing.wav", 3, -1), -1);
    // The play comes after two pumps, so it is logged at frame 2, and the stop after one more pump
    // at frame 3.
    plat::PumpMessages();
    plat::PumpMessages();
    EXPECT_EQ(plat::PlaySound(sound, 3, 1), 0);
    plat::PumpMessages();
    EXPECT_EQ(plat::StopSound(sound), 0);
    // A negative or never-loaded handle fails with -1 and logs nothing, which is why only two
    // events follow.
    EXPECT_EQ(plat::PlaySound(-1, 1, 1), -1);
    EXPECT_EQ(plat::PlaySound(sound + 1, 1, 1), -1);
    const auto& events = plat::SoundEvents();
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before].frame, 2);
    EXPECT_TRUE(events[before].play);
    EXPECT_EQ(events[before].playType, 3);
    EXPECT_EQ(events[before + 1].frame, 3);
    EXPECT_FALSE(events[before + 1].play);

    // With the log off (a game that will not dump its state) nothing is kept, and the sound
    // still plays; turned on again, logging starts afresh.
    plat::SetSoundLogging(false);
    // Turning the log off also empties what it already held.
    EXPECT_TRUE(plat::SoundEvents().empty());
    EXPECT_EQ(plat::PlaySound(sound, 1, 1), 0);
    EXPECT_TRUE(plat::SoundEvents().empty());
    plat::SetSoundLogging(true);
    EXPECT_EQ(plat::StopSound(sound), 0);
    // Turned back on, the log holds only the events since, so the stop is at index 0.
    ASSERT_EQ(plat::SoundEvents().size(), 1u);
    EXPECT_FALSE(plat::SoundEvents()[0].play);
}

}  // namespace
