// A link at one of the player's saves (data.dat, settings.txt, a kept run) is followed only to a
// regular file of the player's own that already is a file of that kind, for root as for anyone:
// to root every file is its own, so ownership alone let a save write over an account file. Each
// refusal leaves the file the link points at as it was and says why; a link to a real save of the
// player's own still saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/size_limits.h"
#include "host/save_data.h"
#include "host/send_settings.h"
#include "outside/save_file.h"
#include "platform/kept_run_files.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// The first lines of an account file, as a copy in the test's folder holds them.
const std::string AccountLines =
    "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";

struct SaveKindCase {
    const char* name;
    const outside::SaveKind* kind;
    std::string realSave;  // a file of the kind as the game writes it
    std::string longer;    // a file of the kind, but longer than one may be
    std::string written;   // what the save writes
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<SaveKindCase> Kinds() {
    std::ifstream replay(std::string(ZQ_REPLAYS_DIR) + "/stage-01.txt", std::ios::binary);
    const std::string run((std::istreambuf_iterator<char>(replay)), {});
    std::string manyLines;
    while (manyLines.size() <= static_cast<size_t>(plat::MaxSendSettingsFileBytes)) {
        manyLines += "# a comment line\n";
    }
    return {
        {"data.dat", &SaveDataKind, std::string(20, '\1'), std::string(21, '\1'),
         std::string(20, '\2')},
        {"settings.txt", &SendSettingsKind, "# zq\nserver http://127.0.0.1:1\nname Ann\n",
         manyLines, "name Bea\n"},
        // Past the replay's ceiling: a sparse file made below.
        {"a kept run", &plat::KeptRunKind, run, "", run + "# again\n"},
    };
}

enum class Target { OwnSave, OtherOwner, Longer, OtherKind, DeviceNode, Folder, Dangling };

class SaveLinks : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zq-links-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes what the link points at; false when this user cannot make it here.
    bool MakeTarget(Target target, const SaveKindCase& kind, const fs::path& path) {
        switch (target) {
            case Target::OwnSave:
                Write(path, kind.realSave);
                return true;
            case Target::OtherOwner:
                Write(path, kind.realSave);
                return geteuid() == 0 && chown(path.c_str(), 4321, 4321) == 0;
            case Target::Longer:
                if (kind.longer.empty()) {
                    Write(path, kind.realSave);
                    fs::resize_file(path, static_cast<uintmax_t>(plat::MaxReplayFileBytes) + 1);
                } else {
                    Write(path, kind.longer);
                }
                return true;
            case Target::OtherKind:
                Write(path, AccountLines);
                return true;
            case Target::DeviceNode:
                return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            case Target::Folder:
                fs::create_directory(path);
                return true;
            case Target::Dangling:
                return true;
        }
        return false;
    }

    fs::path dir_;
};

TEST_F(SaveLinks, ALinkIsFollowedOnlyToASaveOfItsKindOfThePlayersOwn) {
    const struct {
        Target target;
        const char* name;
        const char* says;  // the start of the reason; "" when the save is made
    } targets[] = {
        {Target::OwnSave, "the player's own save", ""},
        {Target::OtherOwner, "another owner's save", "is a link to a file that is not your own"},
        {Target::Longer, "a longer file", "is a link to something that is larger than"},
        {Target::OtherKind, "an account file", "is a link to "},
        {Target::DeviceNode, "a device node", "is a link to something that is not a regular"},
        {Target::Folder, "a folder", "is a link to something that is a folder"},
        {Target::Dangling, "nothing", "is a link to nothing"},
    };
    for (const SaveKindCase& kind : Kinds()) {
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(kind.name) + " -> " + t.name);
            const fs::path folder = dir_ / (std::string(kind.name) + "-" + t.name);
            fs::create_directories(folder);
            const fs::path target = folder / "target";
            const fs::path link = folder / "save";
            if (!MakeTarget(t.target, kind, target)) {
                std::printf("skipped: %s -> %s needs root\n", kind.name, t.name);
                continue;
            }
            fs::create_symlink(target, link);
            struct stat before {};
            const bool existed = lstat(target.c_str(), &before) == 0;
            const std::string old = S_ISREG(before.st_mode) ? Read(target) : "";

            const base::Result<std::optional<std::string>> read =
                plat::ReadPlainFile(link.string(), *kind.kind);
            const base::Result<void> written =
                plat::WritePlainFileAtomic(link.string(), *kind.kind, kind.written.data(),
                                           static_cast<int64_t>(kind.written.size()));

            EXPECT_TRUE(fs::is_symlink(link));
            if (*t.says == '\0') {
                ASSERT_TRUE(read) << read.error();
                EXPECT_EQ(read->value_or(""), kind.realSave.substr(0, kind.kind->maxBytes));
                ASSERT_TRUE(written) << written.error();
                EXPECT_EQ(Read(target), kind.written);
                continue;
            }
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().rfind(t.says, 0), 0u) << read.error();
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error(), read.error());
            struct stat after {};
            EXPECT_EQ(lstat(target.c_str(), &after) == 0, existed);
            if (!existed) continue;
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(Read(target), old);
            }
        }
    }
}

// The account file is refused by each kind's own reader: too long for data.dat, lines that are
// not settings for settings.txt, no replay for a kept run.
TEST_F(SaveLinks, EachKindNamesWhatItIsNot) {
    for (const SaveKindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(kind.kind->looksLike(kind.realSave));
        const fs::path target = dir_ / (std::string(kind.name) + "-account");
        Write(target, AccountLines.substr(0, kind.kind->maxBytes));
        fs::create_symlink(target, dir_ / (std::string(kind.name) + "-link"));
        const base::Result<void> written = plat::WritePlainFileAtomic(
            (dir_ / (std::string(kind.name) + "-link")).string(), *kind.kind, "x", 1);
        if (kind.kind == &SaveDataKind) {
            // A 20-byte cut of it is as good a save as any: the reader takes any 20 bytes.
            EXPECT_TRUE(written) << written.error();
            continue;
        }
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(),
                  std::string("is a link to a file that is not ") + kind.kind->noun);
        EXPECT_EQ(Read(target), AccountLines);
    }
}

}  // namespace
