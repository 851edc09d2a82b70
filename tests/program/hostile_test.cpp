// The built program given what a hostile player could: damaged and oversized asset files, no
// display, outputs that cannot be written. Each gets a clear answer and an honest exit code.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/archive_reader.h"
#include "core/frame_loop.h"
#include "host/game_files.h"
#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::GameFolder;
using testsupport::GameRun;

const std::string Stage1 = std::string(ZQ_REPLAYS_DIR) + "/stage-01.txt";

// A sparse file of the given size: costs nothing on disk, reads as zeros.
void MakeSparse(const GameFolder& folder, const std::string& name, uintmax_t size) {
    folder.WriteFile(name, "");
    fs::resize_file(fs::path(folder.path()) / name, size);
}

// A black picture of the given size, written once per size and shared by the tests.
std::string BlackPng(uint32_t width, uint32_t height) {
    const std::string path = (fs::temp_directory_path() /
                              ("zq-black-" + std::to_string(width) + "x" + std::to_string(height) +
                               "-" + std::to_string(getpid()) + ".png"))
                                 .string();
    if (fs::exists(path)) return path;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_GRAY;
    const std::vector<uint8_t> pixels(size_t{width} * height, 0);
    EXPECT_NE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
    return path;
}

TEST(HostileProgram, TheStateDumpIsValidJsonWhateverAnImageNameHolds) {
    GameFolder folder;
    folder.OwnAssetFolder("adt_t");
    std::ifstream in(std::string(ZQ_GAME_DIR) + "/adt_t/anm001.dat", std::ios::binary);
    std::string set((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(set.size(), 8u);
    // The name is the file's first, zero-terminated field.
    set[0] = '\xFF';
    set[1] = '\x01';
    folder.WriteFile("adt_t/anm001.dat", set);
    const GameRun run = folder.Run("--headless --frames 3 --dump-state -");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json dump = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << run.out.substr(0, 200);
    const std::string name = dump["animSets"][0]["imageName"];
    EXPECT_EQ(name.substr(0, 5), "\\xFF\x01") << name;
}

// Every asset read is measured first: a file over its ceiling is refused like a damaged one,
// whatever its size on disk, so the game neither aborts nor holds gigabytes.
TEST(HostileProgram, OversizedAssetFilesAreRefusedUnread) {
    const uintmax_t TiB = uintmax_t{1} << 40;
    for (const char* name : {"grp_t/title.png", "se_t/main.wav", "adt_t/anm001.dat"}) {
        GameFolder folder;
        const std::string asset = name;
        folder.OwnAssetFolder(asset.substr(0, asset.find('/')));
        MakeSparse(folder, name, TiB);
        const GameRun run = folder.Run("--headless --frames 30 --dump-state -");
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_FALSE(json::parse(run.out, nullptr, false).is_discarded()) << name;
    }
    // A stage map over its ceiling is refused with the stage's one line.
    GameFolder folder;
    folder.OwnAssetFolder("map_t");
    MakeSparse(folder, "map_t/area01.fmf", 3 * (uintmax_t{1} << 30));
    const GameRun run = folder.Run("--headless --play " + Stage1);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zq: map_t/area01.fmf is larger than the 64 MiB allowed\n");
}

// Every picture at the largest accepted size: the images held stop at their ceiling, so the
// game stays well inside 256 MiB whatever the asset folders hold.
TEST(HostileProgram, LargeValidImagesCannotAddUpToGigabytes) {
    GameFolder folder;
    folder.OwnAssetFolder("grp_t");
    const std::string big = BlackPng(4096, 4096);
    for (const auto& entry : fs::directory_iterator(fs::path(folder.path()) / "grp_t")) {
        const fs::path target = entry.path();
        fs::remove(target);
        fs::copy_file(big, target);
    }
    // Run from a child process of its own, so that the peak measured is this game's alone and
    // not that of an earlier run of the same test program. Freed memory is handed back at once
    // under the address sanitizer too, so that what is measured is what the game holds.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const GameRun run = folder.Run("--headless --play " + Stage1 + " --frames 400",
                                       "ASAN_OPTIONS=quarantine_size_mb=1:$ASAN_OPTIONS");
        rusage usage{};
        const long peak =
            getrusage(RUSAGE_CHILDREN, &usage) == 0 && run.exitCode == 0 ? usage.ru_maxrss : -1;
        _exit(write(pipeEnds[1], &peak, sizeof peak) == sizeof peak ? 0 : 1);
    }
    close(pipeEnds[1]);
    long peakKilobytes = -1;
    EXPECT_EQ(read(pipeEnds[0], &peakKilobytes, sizeof peakKilobytes),
              static_cast<ssize_t>(sizeof peakKilobytes));
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_GT(peakKilobytes, 0) << "the run failed";
    EXPECT_LT(peakKilobytes, 256 * 1024);
    std::printf("resident memory peak with 4096x4096 pictures: %ld KiB\n", peakKilobytes);
    fs::remove(big);
}

// A stage whose member of the archive is damaged is named by archive and member, not by the
// plain file beside it that was never read.
TEST(HostileProgram, ADamagedArchiveMemberIsNamedAsSuch) {
    GameFolder folder;
    const fs::path archivePath = fs::path(folder.path()) / "map_t.dat";
    fs::copy_file(fs::path(ZQ_GAME_DIR) / "map_t.dat", archivePath);
    ArchiveSystem system;
    system.keyString = ArchiveKeyString;
    base::Result<Archive*> opened = ArchiveOpen(&system, archivePath.string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    Archive* archive = *opened;
    ArchiveMember member;
    ASSERT_TRUE(ArchiveFind(*archive, "area01.fmf", &member));
    ASSERT_NE(member.entry.packedSize, StoredSize(archive->header.version)) << "compressed";
    // The stream's own length field, four bytes in: it no longer matches the member's size.
    const uint64_t at = archive->header.dataAreaOffset + member.entry.dataOffset + 4;
    ArchiveCloseAll(&system);
    std::fstream file(archivePath, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(at));
    const char byte = static_cast<char>(file.get() ^ 1);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(byte);
    file.close();

    const GameRun run = folder.Run("--headless --play " + Stage1);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zq: map_t.dat: area01.fmf is damaged\n");
}

// SDL falls back on a driver that shows nothing when there is no display; the game refuses it
// unless it is asked for by name.
TEST(HostileProgram, WithoutADisplayTheGameSaysSoInsteadOfRunningUnseen) {
    GameFolder folder;
    const std::string noDisplay =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
        "ASAN_OPTIONS=detect_leaks=0:$ASAN_OPTIONS timeout 60";
    const GameRun refused = folder.Run("", noDisplay);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "zq: cannot open the window: no display (use --headless to run without one)\n");
    const GameRun asked = folder.Run("--frames 5", noDisplay + " env SDL_VIDEODRIVER=offscreen");
    EXPECT_EQ(asked.exitCode, 0) << asked.err;
    const GameRun headless = folder.Run("--headless --frames 5", noDisplay);
    EXPECT_EQ(headless.exitCode, 0) << headless.err;
}

// An output that cannot be written is a failed run: the same exit code for each, named in --help.
// A write that fails part-way is made by a file size limit of 512 bytes (the messages stay under
// it); SIGXFSZ is ignored so the write fails instead of the signal ending the game.
TEST(HostileProgram, AnOutputThatCannotBeWrittenFailsTheRun) {
    GameFolder folder;
    std::string input = "zq-replay 1\nseed 4\n";
    for (int i = 0; i < 200; ++i) input += i % 2 ? "1 0\n" : "1 2\n";
    folder.WriteFile("input.txt", input);
    fs::create_directory(fs::path(folder.path()) / "a-folder");
    const std::string full = "trap '' XFSZ; ulimit -f 1;";
    const struct {
        const char* option;
        const char* path;
        std::string environment;
        const char* says;
    } cases[] = {
        {"--dump-state", "d.json", full, "state dump"},
        {"--dump-state", "no/such/folder/d.json", "", "state dump"},
        {"--screenshot", "s.png", full, "screenshot"},
        {"--screenshot", "a-folder", "", "screenshot"},
        {"--record", "r.txt", full, "replay"},
        {"--record", "no/such/folder/r.txt", "", "replay"},
        {"--hash-trace", "h.txt", full, "hash trace"},
        {"--hash-trace", "a-folder", "", "hash trace"},
    };
    for (const auto& c : cases) {
        const GameRun run = folder.Run(
            std::string("--headless --play input.txt --frames 200 ") + c.option + " " + c.path,
            c.environment);
        EXPECT_EQ(run.exitCode, 3) << c.option << " " << c.path << ": " << run.err;
        const std::string said = std::string("zq: cannot write the ") + c.says + " to " + c.path;
        EXPECT_EQ(run.err.rfind(said + ": it ", 0), 0u) << c.path << ": " << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    // A failed write leaves no temporary file behind.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    const GameRun help = folder.Run("--help");
    EXPECT_NE(help.out.find("  3  the run ended but --record, --dump-state, --screenshot"),
              std::string::npos)
        << help.out;
}

// What stands at an output's name and is not a regular file of the player's own is left exactly
// as it was: a device node (one that refuses writes, one that takes them), a link to a file, a
// dangling link. libpng's own file writer removed a device node it failed to write to, and the
// next run made a plain file in its place. The nodes are made here, never the machine's own.
TEST(HostileProgram, AnOutputNeverReplacesOrRemovesWhatItDidNotMake) {
    if (geteuid() != 0) GTEST_SKIP() << "device nodes are made by root only";
    GameFolder folder;
    const fs::path dir = folder.path();
    ASSERT_EQ(mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ASSERT_EQ(mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    folder.WriteFile("precious", "not a picture");
    fs::create_symlink("precious", dir / "to-precious");
    fs::create_symlink("nothing-here", dir / "dangling");
    for (const char* option : {"--screenshot", "--dump-state", "--record", "--hash-trace"}) {
        for (const char* name : {"full", "null", "to-precious", "dangling"}) {
            SCOPED_TRACE(std::string(option) + " " + name);
            // Twice: the first run must leave the second the same surroundings.
            for (int run = 0; run < 2; ++run) {
                const GameRun played =
                    folder.Run(std::string("--headless --frames 3 ") + option + " " + name);
                EXPECT_EQ(played.exitCode, 3) << played.err;
                EXPECT_EQ(played.err.find('\n'), played.err.size() - 1) << played.err;
                EXPECT_NE(played.err.find(std::string(" to ") + name + ": it "), std::string::npos)
                    << played.err;
            }
            for (const char* node : {"full", "null"}) {
                struct stat info;
                ASSERT_EQ(lstat((dir / node).c_str(), &info), 0) << node << " was removed";
                EXPECT_TRUE(S_ISCHR(info.st_mode)) << node;
            }
            EXPECT_TRUE(fs::is_symlink(dir / "to-precious"));
            EXPECT_EQ(folder.ReadFile("precious"), "not a picture");
            EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
            EXPECT_FALSE(fs::exists(dir / "nothing-here"));
        }
    }
    // A regular file of the player's own is replaced whole, and nothing is left beside it.
    folder.WriteFile("shot.png", std::string(100000, 'x'));
    const GameRun replaced = folder.Run("--headless --frames 3 --screenshot shot.png");
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(folder.ReadFile("shot.png").substr(1, 3), "PNG");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST(HostileProgram, MessagesShowControlBytesEscaped) {
    GameFolder folder;
    folder.WriteFile("bad.txt", "zq-replay 1\nseed 1\n1 \x1B]0;owned\x07\n");
    const GameRun run = folder.Run("--headless --play bad.txt");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "zq: bad.txt: line 3: bad hexadecimal mask \"\\x1B]0;owned\\x07\"\n");
    const GameRun option = folder.Run("--headless --frames \"$(printf '\\033[2J')\"");
    EXPECT_EQ(option.exitCode, 2);
    EXPECT_EQ(option.err, "zq: bad value \"\\x1B[2J\" for option --frames\n");
}

}  // namespace
