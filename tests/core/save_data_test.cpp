/*
 * Checks how SaveDataRead and SaveDataWrite handle data.dat: a missing file, files cut short or
 * running long, a save over a longer file, and a save whose temporary file cannot be made. Each
 * test moves into a fresh temporary folder, and the saveData global is reset between tests and
 * between cases.
 */
#include "core/save_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs each test in a folder of its own, since the settings file lives in the working directory.
class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "zq-save-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the pattern in place, which is why the string must be
        // writable.
        dir_ = mkdtemp(pattern.data());
        fs::current_path(dir_);
        saveData = {};
    }
    void TearDown() override {
        // The old working directory comes back before the folder is removed, so the test never
        // deletes the directory it stands in.
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    static void Write(const std::string& bytes) {
        std::ofstream("data.dat", std::ios::binary) << bytes;
    }
    static std::string Read() {
        std::ifstream in("data.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path previous_, dir_;
};

// Values above 127 wrap into char, so 0xFF becomes the byte that reads back as part of -1.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST_F(SaveDataTest, MissingFileLeavesEverythingZero) {
    SaveDataRead();
    EXPECT_EQ(saveData.furthestStage, 0);
    EXPECT_EQ(saveData.hiscore, 0);
    EXPECT_EQ(saveData.showFps, 0);
}

TEST_F(SaveDataTest, ReadsWhatTheFileSuppliesWhateverItsLength) {
    // stage 4, hiscore 12345, fullScreen -1, screenSize 7, showFps 1, then junk.
    const std::string full = Bytes({4, 0, 0, 0, 0x39, 0x30, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0,
                                    0, 1, 0, 0, 0, 9, 9, 9});
    struct Case {
        size_t length;
        SaveData expected;
    };
    // Fields are little-endian 32-bit: 0x39 0x30 is 0x3039 = 12345, four 0xFF are -1. Only whole
    // fields count, so 12 and 13 bytes give the first three, 20 gives all five, and bytes past 20
    // are ignored.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0}},          {3, {0, 0, 0, 0, 0}},
        {12, {4, 12345, -1, 0, 0}},    {13, {4, 12345, -1, 0, 0}},
        {20, {4, 12345, -1, 7, 1}},    {21, {4, 12345, -1, 7, 1}},
        {23, {4, 12345, -1, 7, 1}},
    };
    for (const Case& c : cases) {
        saveData = {};
        Write(full.substr(0, c.length));
        SaveDataRead();
        EXPECT_EQ(saveData.furthestStage, c.expected.furthestStage) << c.length;
        EXPECT_EQ(saveData.hiscore, c.expected.hiscore) << c.length;
        EXPECT_EQ(saveData.fullScreen, c.expected.fullScreen) << c.length;
        EXPECT_EQ(saveData.screenSize, c.expected.screenSize) << c.length;
        EXPECT_EQ(saveData.showFps, c.expected.showFps) << c.length;
    }
}

TEST_F(SaveDataTest, SaveWritesExactlyTwentyBytesOverALongerFile) {
    Write(std::string(23, '\x05'));
    SaveDataRead();
    saveData.furthestStage = 4;
    saveData.hiscore = 12345;
    SaveDataWrite();
    // Bytes 8 to 19 are the 5s read from the old file and written back unchanged; the three extra
    // bytes are dropped.
    const std::string expected = Bytes({4, 0, 0, 0, 0x39, 0x30, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                                        5, 5, 5});
    EXPECT_EQ(Read(), expected);
    EXPECT_FALSE(fs::exists("data.dat.tmp"));
}

TEST_F(SaveDataTest, AFailedSaveIsSilentAndKeepsTheOldFile) {
    const std::string old = Bytes({2, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Write(old);
    // The temporary file cannot be created where a folder of that name stands.
    fs::create_directory("data.dat.tmp");
    saveData.hiscore = 999;
    SaveDataWrite();
    // The save goes through data.dat.tmp, so when that file cannot be created the old contents
    // stay exactly as they were.
    EXPECT_EQ(Read(), old);
}

}  // namespace
