#include "host/save_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
        dir_ = mkdtemp(pattern.data());
        fs::current_path(dir_);
        SaveInUse() = {};
    }
    void TearDown() override {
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

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST_F(SaveDataTest, MissingFileLeavesEverythingZero) {
    SaveDataRead();
    EXPECT_EQ(SaveInUse().furthestStage, 0);
    EXPECT_EQ(SaveInUse().hiscore, 0);
    EXPECT_EQ(SaveInUse().showFps, 0);
}

TEST_F(SaveDataTest, ReadsWhatTheFileSuppliesWhateverItsLength) {
    // stage 4, hiscore 12345, fullScreen -1, screenSize 7, showFps 1, then junk.
    const std::string full = Bytes(
        {4, 0, 0, 0, 0x39, 0x30, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 1, 0, 0, 0, 9, 9, 9});
    struct Case {
        size_t length;
        SaveData expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0}},       {3, {0, 0, 0, 0, 0}},       {12, {4, 12345, -1, 0, 0}},
        {13, {4, 12345, -1, 0, 0}}, {20, {4, 12345, -1, 7, 1}}, {21, {4, 12345, -1, 7, 1}},
        {23, {4, 12345, -1, 7, 1}},
    };
    for (const Case& c : cases) {
        SaveInUse() = {};
        Write(full.substr(0, c.length));
        SaveDataRead();
        EXPECT_EQ(SaveInUse().furthestStage, c.expected.furthestStage) << c.length;
        EXPECT_EQ(SaveInUse().hiscore, c.expected.hiscore) << c.length;
        EXPECT_EQ(SaveInUse().fullScreen, c.expected.fullScreen) << c.length;
        EXPECT_EQ(SaveInUse().screenSize, c.expected.screenSize) << c.length;
        EXPECT_EQ(SaveInUse().showFps, c.expected.showFps) << c.length;
    }
}

TEST_F(SaveDataTest, SaveWritesExactlyTwentyBytesOverALongerFile) {
    Write(std::string(23, '\x05'));
    SaveDataRead();
    SaveInUse().furthestStage = 4;
    SaveInUse().hiscore = 12345;
    SaveDataWrite();
    const std::string expected =
        Bytes({4, 0, 0, 0, 0x39, 0x30, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    EXPECT_EQ(Read(), expected);
    EXPECT_FALSE(fs::exists("data.dat.tmp"));
}

TEST_F(SaveDataTest, AFailedSaveIsSilentAndKeepsTheOldFile) {
    const std::string old = Bytes({2, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Write(old);
    // The temporary file cannot be created where a folder of that name stands.
    fs::create_directory("data.dat.tmp");
    SaveInUse().hiscore = 999;
    SaveDataWrite();
    EXPECT_EQ(Read(), old);
}

// A settings file the player cannot read (here one only its owner may read, made by another
// user when the tests run as the administrator) is never replaced by a fresh record.
TEST_F(SaveDataTest, AnUnreadableFileIsNeverWrittenOver) {
    const std::string old =
        Bytes({9, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    Write(old);
    ASSERT_EQ(chmod("data.dat", 0), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    // The start-up read and a stage clear's save, as a player who is not the file's owner.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        if (std::freopen("stderr.txt", "w", stderr) == nullptr) _exit(11);
        SaveDataRead();
        const bool defaults = SaveInUse().furthestStage == 0 && SaveInUse().hiscore == 0;
        SaveInUse().furthestStage = 1;
        SaveInUse().hiscore = 10;
        SaveDataWrite();
        std::fflush(stderr);
        _exit(defaults ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(chmod("data.dat", 0644), 0);
    EXPECT_EQ(Read(), old);
    std::ifstream err("stderr.txt");
    const std::string said((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(said,
              "zq: data.dat cannot be read (Permission denied); playing with the default "
              "settings, and it will "
              "not be written\n");
}

// What stands at the temporary name: a stale plain file of ours is cleared and the save made;
// a link is never followed, so the file it points at (or would create) is left alone.
TEST_F(SaveDataTest, TheTemporaryFileIsMadeAfreshNeverThroughALink) {
    const std::string old = Bytes({2, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string saved =
        Bytes({2, 0, 0, 0, 0xE7, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    enum class AtTemporaryName { StalePlainFile, LinkToAFile, DanglingLink };
    for (const AtTemporaryName what :
         {AtTemporaryName::StalePlainFile, AtTemporaryName::LinkToAFile,
          AtTemporaryName::DanglingLink}) {
        SCOPED_TRACE(static_cast<int>(what));
        fs::remove("victim");
        fs::remove("data.dat.tmp");
        Write(old);
        if (what == AtTemporaryName::StalePlainFile) {
            std::ofstream("data.dat.tmp") << "half a save";
        } else {
            if (what == AtTemporaryName::LinkToAFile) std::ofstream("victim") << "precious";
            fs::create_symlink("victim", "data.dat.tmp");
        }
        SaveDataRead();
        SaveInUse().hiscore = 999;
        SaveDataWrite();
        if (what == AtTemporaryName::StalePlainFile) {
            EXPECT_EQ(Read(), saved);
            EXPECT_FALSE(fs::exists("data.dat.tmp"));
            continue;
        }
        EXPECT_EQ(Read(), old);
        EXPECT_TRUE(fs::is_symlink("data.dat.tmp"));
        if (what == AtTemporaryName::LinkToAFile) {
            std::ifstream victim("victim");
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(victim)), {}), "precious");
        } else {
            EXPECT_FALSE(fs::exists("victim"));
        }
    }
}

}  // namespace
