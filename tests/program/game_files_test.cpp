// Where the game finds its data and keeps data.dat, started from folders a player might use, and
// the display settings set from the command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/game_run.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::GameFolder;
using testsupport::GameRun;

// A copy of the game in a folder of its own with no data beside it.
std::string CopyOfGameIn(const GameFolder& folder) {
    const fs::path program = fs::path(folder.path()) / "bin" / "zq";
    fs::create_directories(program.parent_path());
    fs::copy_file(ZQ_BINARY, program);
    return program.string();
}

std::string Canonical(const std::string& path) {
    return fs::canonical(path).string();
}

json Dump(const GameRun& run) {
    return json::parse(run.out, nullptr, false);
}

// The folder-neutral environment: no sound device, the player's folder inside the test's.
std::string Environment(const GameFolder& home) {
    return "SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" + home.path() + "/xdg'";
}

TEST(GameFiles, WithoutDataAnywhereTheGameNamesWhereItLookedAndEndsWithOne) {
    GameFolder empty;
    empty.RemoveAssets();
    const std::string program = CopyOfGameIn(empty);
    // --frames keeps a game that wrongly opened a window anyway from running forever.
    const GameRun run =
        empty.Run("--frames 5", Environment(empty) + " SDL_VIDEODRIVER=dummy", program);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.err.rfind("zq: cannot find the game's data (looked in ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(Canonical(empty.path())), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(Canonical(empty.path() + "/bin")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/share/zq"), std::string::npos) << run.err;

    // Headless too: a run without the data would play something other than the game.
    const GameRun headless =
        empty.Run("--headless --frames 30 --dump-state -", Environment(empty), program);
    EXPECT_EQ(headless.exitCode, 1) << headless.err;
    EXPECT_EQ(headless.out, "");
    EXPECT_EQ(headless.err, run.err);
}

// A folder named with --data is the one meant: when it cannot serve, the game says why and
// stops, though good data lies in the working folder it would otherwise have played from.
TEST(GameFiles, AGivenDataFolderThatCannotServeIsAnErrorNeverPassedOver) {
    GameFolder data;
    data.WriteFile("a-file", "not a folder");
    GameFolder damaged;
    damaged.RemoveAssets();
    for (const char* name : {"grp_t", "se_t", "map_t", "adt_t"}) {
        const std::string archive = std::string(name) + ".dat";
        fs::create_symlink(fs::path(ZQ_GAME_DIR) / archive, fs::path(damaged.path()) / archive);
    }
    fs::remove(fs::path(damaged.path()) / "grp_t.dat");
    damaged.WriteFile("grp_t.dat", "");
    const struct {
        const char* what;
        std::string folder;
        const char* says;
    } cases[] = {
        {"missing", data.path() + "/no-such-folder", "does not exist"},
        {"not a folder", data.path() + "/a-file", "is not a folder"},
        {"a damaged archive", damaged.path(), "grp_t.dat: not an archive"},
        {"an empty folder", data.path() + "/xdg-empty", "none of the data"},
    };
    fs::create_directory(data.path() + "/xdg-empty");
    for (const auto& c : cases) {
        for (const char* task : {"--headless --frames 5 --dump-state -", "--list-runs"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + task);
            const GameRun run = data.Run("--data '" + c.folder + "' " + task, Environment(data));
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "zq: the data folder " + c.folder +
                                   " given with --data cannot be used: " + c.says +
                                   (std::string(c.says) == "grp_t.dat: not an archive"
                                        ? ", or not under this key\n"
                                        : "\n"));
        }
    }
    EXPECT_FALSE(data.Exists("data.dat"));
}

TEST(GameFiles, DataIsFoundByOptionThenWorkingFolderThenProgramFolder) {
    GameFolder data, elsewhere;
    elsewhere.RemoveAssets();
    const std::string copy = CopyOfGameIn(elsewhere);
    const std::string args = "--headless --frames 45 --screenshot shot.png --dump-state -";
    const GameRun reference = data.Run(args, Environment(data));
    ASSERT_EQ(reference.exitCode, 0) << reference.err;

    // A game copied beside the data, started from a folder without it.
    GameFolder beside;
    const std::string besideCopy = CopyOfGameIn(beside);
    fs::rename(besideCopy, beside.path() + "/zq");
    const struct {
        const char* what;
        std::string arguments;
        std::string program;
        std::string saveFolder;
    } cases[] = {
        {"--data", "--data '" + data.path() + "' " + args, copy, data.path()},
        {"the program's folder", args, beside.path() + "/zq", beside.path()},
        // The working folder comes before the program's own (the built game's folder).
        {"the working folder", args, "", data.path()},
    };
    for (const auto& c : cases) {
        const GameFolder& cwd = c.program.empty() ? data : elsewhere;
        const GameRun run = cwd.Run(c.arguments, Environment(elsewhere), c.program);
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        EXPECT_EQ(cwd.ReadFile("shot.png"), data.ReadFile("shot.png")) << c.what;
        EXPECT_EQ(Dump(run)["saveDataFile"], Canonical(c.saveFolder) + "/data.dat") << c.what;
    }
}

std::string SaveBytes(std::initializer_list<int32_t> fields) {
    std::string bytes;
    for (int32_t field : fields) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(field) >> shift));
        }
    }
    return bytes;
}

TEST(GameFiles, EachSettingsOptionStoresItsOwnFieldAndNothingElse) {
    // furthestStage, hiscore, fullScreen, screenSize, showFps
    const struct {
        const char* option;
        std::string before;
        std::string after;
    } cases[] = {
        {"--fullscreen", SaveBytes({3, 1234, 0, 1, 0}), SaveBytes({3, 1234, 2, 1, 0})},
        {"--fullscreen", SaveBytes({3, 1234, 1, 1, 0}), SaveBytes({3, 1234, 1, 1, 0})},
        {"--windowed", SaveBytes({3, 1234, 2, 1, 5}), SaveBytes({3, 1234, 0, 1, 5})},
        {"--window-size 320", SaveBytes({3, 1234, 0, 0, 0}), SaveBytes({3, 1234, 0, 1, 0})},
        {"--window-size 640", SaveBytes({3, 1234, 0, 7, 0}), SaveBytes({3, 1234, 0, 0, 0})},
        {"--window-size 1280", SaveBytes({3, 1234, 0, 1, 0}), SaveBytes({3, 1234, 0, 2, 0})},
        {"--show-fps", SaveBytes({3, 1234, 0, 1, 0}), SaveBytes({3, 1234, 0, 1, 1})},
        {"--hide-fps", SaveBytes({99, -1, 2, 1, 1}), SaveBytes({99, -1, 2, 1, 0})},
        // No file: the new one holds the chosen value and the others as the game starts them.
        {"--show-fps", "", SaveBytes({0, 0, 0, 0, 1})},
        // The display is for this run only: the file, odd length and all, is left alone.
        {"--display 0", SaveBytes({3, 1234, 0, 1, 0}) + "xyz",
         SaveBytes({3, 1234, 0, 1, 0}) + "xyz"},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        if (!c.before.empty()) folder.WriteFile("data.dat", c.before);
        const GameRun run = folder.Run(
            std::string(c.option) + " --headless --frames 2 --dump-state -", Environment(folder));
        ASSERT_EQ(run.exitCode, 0) << c.option << ": " << run.err;
        EXPECT_EQ(folder.ReadFile("data.dat"), c.after) << c.option;
    }

    // The chosen settings take effect in the same run: the frame rate shows.
    GameFolder folder;
    const GameRun plain = folder.Run("--headless --frames 100 --screenshot off.png");
    const GameRun shown = folder.Run("--show-fps --headless --frames 100 --screenshot on.png");
    ASSERT_EQ(plain.exitCode, 0);
    ASSERT_EQ(shown.exitCode, 0);
    EXPECT_NE(folder.ReadFile("on.png"), folder.ReadFile("off.png"));
}

TEST(GameFiles, BadSettingsValuesNameTheOptionAndEndWithTwo) {
    GameFolder folder;
    folder.WriteFile("data.dat", SaveBytes({3, 1234, 0, 1, 0}));
    for (const char* args : {"--window-size 1024", "--display -2", "--display x", "--data"}) {
        const GameRun run = folder.Run(std::string("--headless --frames 1 ") + args);
        EXPECT_EQ(run.exitCode, 2) << args;
        const std::string option = std::string(args).substr(0, std::string(args).find(' '));
        EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(folder.ReadFile("data.dat"), SaveBytes({3, 1234, 0, 1, 0}));
    }
}

TEST(GameFiles, VersionAndHelp) {
    GameFolder folder;
    const GameRun version = folder.Run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("zq ") + ZQ_VERSION + "\n");
    const GameRun help = folder.Run("--help");
    for (const char* option : {"--data", "--fullscreen", "--windowed", "--window-size",
                               "--show-fps", "--hide-fps", "--display", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
