// The built program in surroundings a hostile player or a careless set-up could give it: named
// pipes where files should be, huge or odd controller mappings, no usable folder of the player's
// own, folders that only look like the data, damaged archives, links to private files, and
// replays over their ceiling. Each case runs under a time limit, so a game that would hang fails
// by name instead of stalling the run. The cases that concern the node program too (the game
// built for WebAssembly, which finds its files in the folder it is started in and has no window)
// run there as well when ZQ_NODE_PROGRAM names its zq.js; the web build's tests name it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::GameFolder;
using testsupport::GameRun;

// A case that runs for this long has hung; under the sanitizers start-up is several times slower
// than in a release build, and these runs take well under a second there.
constexpr int TimeLimitSeconds = 30;
// What `timeout` ends with when the limit is reached.
constexpr int TimedOut = 124;

const char* const AssetNames[] = {"grp_t", "se_t", "map_t", "adt_t"};

// The first lines of an account file, as a copy in a test's folder holds them.
const std::string AccountLines =
    "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";

// The game under test: the built one, or another build named in ZQ_TEST_BINARY (to show how an
// earlier build fared in the same surroundings).
std::string Binary() {
    const char* other = std::getenv("ZQ_TEST_BINARY");
    return other != nullptr && *other != '\0' ? other : ZQ_BINARY;
}

// Where a case applies: the node program has no window, no per-user folder and no installed
// layout, so the cases about those are the desktop's alone.
enum class Where { DesktopOnly, DesktopAndNode };
enum class Place { Desktop, Node };

// The node program's zq.js, or "" when none is named.
std::string NodeProgram() {
    const char* named = std::getenv("ZQ_NODE_PROGRAM");
    return named != nullptr ? named : "";
}

// A script in the test's folder that starts the node program as the game's binary is started.
std::string NodeLauncher(const GameFolder& folder) {
    const fs::path launcher = fs::path(folder.path()) / ".zq-node";
    std::ofstream(launcher) << "#!/bin/sh\nexec node '" << NodeProgram() << "' \"$@\"\n";
    fs::permissions(launcher, fs::perms::owner_all);
    return launcher.string();
}

// The game installed under `root` as `make install` lays it out: bin/zq and share/zq/*.dat.
std::string InstallInto(const std::string& root) {
    const fs::path program = fs::path(root) / "bin" / "zq";
    fs::create_directories(program.parent_path());
    fs::create_directories(fs::path(root) / "share" / "zq");
    fs::copy_file(Binary(), program);
    for (const char* name : AssetNames) {
        const std::string archive = std::string(name) + ".dat";
        fs::create_symlink(fs::path(ZQ_GAME_DIR) / archive,
                           fs::path(root) / "share" / "zq" / archive);
    }
    return program.string();
}

// A copy of the game with no data beside it, so the folder it is started from is its only hope.
std::string LoneCopy(const GameFolder& folder) {
    const fs::path program = fs::path(folder.path()) / "bin" / "zq";
    fs::create_directories(program.parent_path());
    fs::copy_file(Binary(), program);
    return program.string();
}

// The folder's asset folders replaced by links to the built archives.
void UseArchivesOnly(const GameFolder& folder) {
    folder.RemoveAssets();
    for (const char* name : AssetNames) {
        const std::string archive = std::string(name) + ".dat";
        fs::create_symlink(fs::path(ZQ_GAME_DIR) / archive, fs::path(folder.path()) / archive);
    }
}

// A real copy of a built archive in place of its link, cut to `keep` of its bytes.
void CutArchive(const GameFolder& folder, const std::string& archive, double keep) {
    const fs::path path = fs::path(folder.path()) / archive;
    fs::remove(path);
    fs::copy_file(fs::path(ZQ_GAME_DIR) / archive, path);
    fs::resize_file(path, static_cast<uintmax_t>(static_cast<double>(fs::file_size(path)) * keep));
}

void MakeFifo(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// Lines in SDL's mapping format, each for a pad of its own.
std::string MappingLines(int count) {
    std::string text;
    char line[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line,
                      "03000000%08x000000000000000000,Pad %d,a:b0,b:b1,x:b2,y:b3,back:b6,"
                      "start:b7,platform:Linux,\n",
                      static_cast<unsigned>(i), i);
        text += line;
    }
    return text;
}

json Dump(const GameRun& run) {
    return json::parse(run.out, nullptr, false);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

struct Surroundings {
    GameFolder folder;  // the working folder
    std::string program = Binary();
    std::string arguments;  // as the program is started, once the case is set up
    std::string environment = "SDL_AUDIODRIVER=dummy XDG_DATA_HOME=\"$PWD/xdg\"";
    std::string Path(const std::string& name) const { return folder.path() + "/" + name; }
};

struct Case {
    const char* name;
    Where where;
    std::function<void(Surroundings&)> setUp;
    std::string arguments;
    std::function<void(const Surroundings&, const GameRun&)> check;
};

const std::string Headless = "--headless --frames 5 --dump-state -";
// A window no one sees: the desktop's start-up, controller mappings included.
const std::string Windowed = "--frames 5";
const std::string WindowEnvironment = " SDL_VIDEODRIVER=dummy";
// A run that stores a setting, so it writes data.dat.
const std::string Saving = "--headless --frames 2 --show-fps --dump-state -";

// How a run whose data cannot be read ends, in a window or not: there is no game without it.
constexpr int ExitWithoutData = 1;

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"data.dat is a named pipe", Where::DesktopAndNode,
         [](Surroundings& s) { MakeFifo(s.Path("data.dat")); }, Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_TRUE(Contains(run.err,
                                  "data.dat is not a regular file; playing with the "
                                  "default settings"))
                 << run.err;
             EXPECT_TRUE(fs::is_fifo(s.Path("data.dat")));
         }},
        {"an archive is a named pipe", Where::DesktopAndNode,
         [](Surroundings& s) {
             MakeFifo(s.Path("grp_t.dat"));
             s.program = LoneCopy(s.folder);
         },
         Headless,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, ExitWithoutData);
             EXPECT_TRUE(Contains(run.err, "grp_t.dat: is not a regular file")) << run.err;
         }},
        {"the stages' archive is a named pipe", Where::DesktopAndNode,
         [](Surroundings& s) {
             MakeFifo(s.Path("map_t.dat"));
             s.program = LoneCopy(s.folder);
         },
         Headless,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, ExitWithoutData);
             EXPECT_TRUE(Contains(run.err, "map_t.dat: is not a regular file")) << run.err;
         }},
        {"gamecontrollerdb.txt is a named pipe", Where::DesktopOnly,
         [](Surroundings& s) {
             MakeFifo(s.Path("xdg/zq/gamecontrollerdb.txt"));
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_TRUE(Contains(run.err, "gamecontrollerdb.txt is not a regular file"))
                 << run.err;
         }},
        {"gamecontrollerdb.txt of 200,000 lines", Where::DesktopOnly,
         [](Surroundings& s) {
             fs::create_directories(s.Path("xdg/zq"));
             s.folder.WriteFile("xdg/zq/gamecontrollerdb.txt", MappingLines(200000));
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_TRUE(Contains(run.err, "gamecontrollerdb.txt is larger than the 1 MiB allowed"))
                 << run.err;
         }},
        {"gamecontrollerdb.txt of 9,000 lines, under its size ceiling", Where::DesktopOnly,
         [](Surroundings& s) {
             fs::create_directories(s.Path("xdg/zq"));
             s.folder.WriteFile("xdg/zq/gamecontrollerdb.txt", MappingLines(9000));
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_TRUE(Contains(run.err, "gamecontrollerdb.txt has more than 2000 lines"))
                 << run.err;
         }},
        {"an installed game with no HOME and no XDG_DATA_HOME", Where::DesktopOnly,
         [](Surroundings& s) {
             s.program = InstallInto(s.Path("inst"));
             s.folder.RemoveAssets();
             s.environment = "env -u HOME -u XDG_DATA_HOME SDL_AUDIODRIVER=dummy";
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_FALSE(fs::exists(s.Path("inst/share/zq/data.dat")));
             EXPECT_TRUE(Contains(run.err, "playing without saving")) << run.err;
             EXPECT_EQ(Dump(run)["saveDataFile"], "");
         }},
        {"an installed game whose XDG_DATA_HOME is a file", Where::DesktopOnly,
         [](Surroundings& s) {
             s.program = InstallInto(s.Path("inst"));
             s.folder.RemoveAssets();
             s.folder.WriteFile("xdg", "a file");
             s.environment = "env -u HOME SDL_AUDIODRIVER=dummy XDG_DATA_HOME=\"$PWD/xdg\"";
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_FALSE(fs::exists(s.Path("inst/share/zq/data.dat")));
             EXPECT_TRUE(Contains(run.err, "playing without saving")) << run.err;
         }},
        {"an installed game whose XDG_DATA_HOME is longer than a path may be", Where::DesktopOnly,
         [](Surroundings& s) {
             s.program = InstallInto(s.Path("inst"));
             s.folder.RemoveAssets();
             s.environment =
                 "env -u HOME SDL_AUDIODRIVER=dummy XDG_DATA_HOME=/" + std::string(5000, 'x');
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_FALSE(fs::exists(s.Path("inst/share/zq/data.dat")));
             EXPECT_TRUE(Contains(run.err, "playing without saving")) << run.err;
         }},
        {"a relative XDG_DATA_HOME", Where::DesktopOnly,
         [](Surroundings& s) {
             s.program = InstallInto(s.Path("inst"));
             s.folder.RemoveAssets();
             s.environment = "env -u HOME SDL_AUDIODRIVER=dummy XDG_DATA_HOME=relative";
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_FALSE(fs::exists(s.Path("relative")));
             EXPECT_FALSE(fs::exists(s.Path("inst/share/zq/data.dat")));
         }},
        {"an installed game started from a folder holding an empty se_t", Where::DesktopOnly,
         [](Surroundings& s) {
             s.program = InstallInto(s.Path("inst"));
             s.folder.RemoveAssets();
             fs::create_directory(s.Path("se_t"));
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_EQ(Dump(run)["dataFolder"], fs::canonical(s.Path("inst/share/zq")).string());
             EXPECT_FALSE(fs::exists(s.Path("data.dat")));
             EXPECT_FALSE(fs::exists(s.Path("se_t/data.dat")));
         }},
        {"a folder of lookalikes names each reason", Where::DesktopOnly,
         [](Surroundings& s) {
             s.program = InstallInto(s.Path("inst"));
             fs::remove(s.Path("inst/share/zq/adt_t.dat"));
             s.folder.RemoveAssets();
             fs::create_directory(s.Path("se_t"));
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 1);
             EXPECT_EQ(LineCount(run.err), 1) << run.err;
             EXPECT_TRUE(Contains(run.err, fs::canonical(s.folder.path()).string() +
                                               " (no grp_t, se_t is an empty folder, no map_t"))
                 << run.err;
             EXPECT_TRUE(Contains(run.err, "no adt_t)")) << run.err;
         }},
        {"a whole archive of zero bytes", Where::DesktopAndNode,
         [](Surroundings& s) {
             UseArchivesOnly(s.folder);
             s.program = LoneCopy(s.folder);
             CutArchive(s.folder, "grp_t.dat", 0);
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, ExitWithoutData);
             EXPECT_TRUE(Contains(run.err, "grp_t.dat: not an archive, or not under this key"))
                 << run.err;
         }},
        {"a whole archive cut to half its length", Where::DesktopAndNode,
         [](Surroundings& s) {
             UseArchivesOnly(s.folder);
             s.program = LoneCopy(s.folder);
             CutArchive(s.folder, "map_t.dat", 0.5);
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, ExitWithoutData);
             EXPECT_TRUE(Contains(run.err, "map_t.dat: archive table block outside the file"))
                 << run.err;
         }},
        {"a whole archive of random bytes", Where::DesktopAndNode,
         [](Surroundings& s) {
             UseArchivesOnly(s.folder);
             s.program = LoneCopy(s.folder);
             fs::remove(s.Path("adt_t.dat"));
             std::string noise(4096, '\0');
             uint32_t x = 12345;
             for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
             s.folder.WriteFile("adt_t.dat", noise);
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, ExitWithoutData);
             EXPECT_TRUE(Contains(run.err, "adt_t.dat: not an archive")) << run.err;
         }},
        {"an archive that is a folder", Where::DesktopAndNode,
         [](Surroundings& s) {
             UseArchivesOnly(s.folder);
             s.program = LoneCopy(s.folder);
             fs::remove(s.Path("grp_t.dat"));
             fs::create_directory(s.Path("grp_t.dat"));
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, ExitWithoutData);
             EXPECT_TRUE(Contains(run.err, "grp_t.dat: is a folder, not a file")) << run.err;
         }},
        {"data.dat is a link to a private file of the player's", Where::DesktopAndNode,
         [](Surroundings& s) {
             s.folder.WriteFile("private", std::string(20, '\0'));
             fs::permissions(s.Path("private"), fs::perms::owner_read | fs::perms::owner_write);
             fs::create_symlink("private", s.Path("data.dat"));
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0) << run.err;
             EXPECT_TRUE(fs::is_symlink(s.Path("data.dat")));
             EXPECT_EQ(fs::status(s.Path("private")).permissions() & fs::perms::all,
                       fs::perms::owner_read | fs::perms::owner_write);
             // The fifth field, the frame-rate display, now set.
             EXPECT_EQ(s.folder.ReadFile("private")[16], 1);
         }},
        {"data.dat is a link to someone else's file", Where::DesktopAndNode,
         [](Surroundings& s) {
             s.folder.WriteFile("theirs", std::string(20, '\0'));
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(s.Path("theirs").c_str(), 65534, 65534), 0);
             }
             fs::create_symlink("theirs", s.Path("data.dat"));
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0) << run.err;
             if (geteuid() != 0) return;  // only root can hand a file to someone else
             EXPECT_TRUE(Contains(run.err, "data.dat is a link to a file that is not your own"))
                 << run.err;
             EXPECT_EQ(s.folder.ReadFile("theirs"), std::string(20, '\0'));
             EXPECT_TRUE(fs::is_symlink(s.Path("data.dat")));
         }},
        // Root owns every file, so ownership alone let a save write through a link over a
        // system file (here a copy of an account file in the test's folder).
        {"as root, data.dat is a link to an account file", Where::DesktopAndNode,
         [](Surroundings& s) {
             s.folder.WriteFile("passwd", AccountLines);
             fs::create_symlink("passwd", s.Path("data.dat"));
         },
         Saving,
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0) << run.err;
             EXPECT_EQ(s.folder.ReadFile("passwd"), AccountLines);
             EXPECT_TRUE(fs::is_symlink(s.Path("data.dat")));
             EXPECT_EQ(LineCount(run.err), 1) << run.err;
             EXPECT_TRUE(Contains(run.err,
                                  "data.dat is a link to something that is larger than "
                                  "the 20 bytes allowed; playing with the default"))
                 << run.err;
         }},
        {"as root, settings.txt is a link to an account file", Where::DesktopAndNode,
         [](Surroundings& s) {
             s.folder.WriteFile("passwd", AccountLines);
             fs::create_symlink("passwd", s.Path("settings.txt"));
         },
         "--name Ann",
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 2) << run.err;
             EXPECT_EQ(s.folder.ReadFile("passwd"), AccountLines);
             EXPECT_TRUE(fs::is_symlink(s.Path("settings.txt")));
             EXPECT_EQ(LineCount(run.err), 1) << run.err;
             EXPECT_TRUE(Contains(run.err,
                                  "settings.txt is a link to a file that is not a "
                                  "settings file"))
                 << run.err;
         }},
        {"settings.txt is a link to the player's own settings", Where::DesktopAndNode,
         [](Surroundings& s) {
             s.folder.WriteFile("mine.txt", "# kept elsewhere\nserver http://127.0.0.1:1\n");
             fs::create_symlink("mine.txt", s.Path("settings.txt"));
         },
         "--name Ann",
         [](const Surroundings& s, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0) << run.err;
             EXPECT_TRUE(fs::is_symlink(s.Path("settings.txt")));
             EXPECT_TRUE(Contains(s.folder.ReadFile("mine.txt"), "\nname Ann\n"));
             EXPECT_TRUE(Contains(s.folder.ReadFile("mine.txt"), "server http://127.0.0.1:1\n"));
         }},
        {"gamecontrollerdb.txt is a folder", Where::DesktopOnly,
         [](Surroundings& s) {
             fs::create_directories(s.Path("xdg/zq/gamecontrollerdb.txt"));
             s.environment += WindowEnvironment;
         },
         Windowed,
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 0);
             EXPECT_TRUE(Contains(run.err, "gamecontrollerdb.txt is a folder, not a file"))
                 << run.err;
         }},
        {"a replay over its ceiling", Where::DesktopAndNode,
         [](Surroundings& s) {
             s.folder.WriteFile("huge.txt", "zq-replay 1\n");
             fs::resize_file(s.Path("huge.txt"), (uintmax_t{64} << 20) + 1);
         },
         "--headless --play huge.txt",
         [](const Surroundings&, const GameRun& run) {
             EXPECT_EQ(run.exitCode, 2);
             EXPECT_EQ(run.err, "zq: the replay huge.txt is larger than the 64 MiB allowed\n");
         }},
    };
    return cases;
}

// Runs every case that applies at `place`, each in a fresh folder under the time limit.
void RunCases(Place place) {
    for (const Case& c : Cases()) {
        if (place == Place::Node && c.where != Where::DesktopAndNode) continue;
        SCOPED_TRACE(std::string(c.name) + (place == Place::Node ? " (node)" : ""));
        Surroundings s;
        c.setUp(s);
        if (testing::Test::HasFatalFailure()) continue;
        s.arguments = c.arguments;
        if (place == Place::Node) {
            s.program = NodeLauncher(s.folder);
            if (s.arguments == Windowed) s.arguments = Headless;
        }
        const std::string limited =
            "timeout -k 5 " + std::to_string(TimeLimitSeconds) + " env " + s.environment;
        const GameRun run = s.folder.Run(s.arguments, limited, s.program);
        if (run.exitCode == TimedOut) {
            ADD_FAILURE() << "hung: still running after " << TimeLimitSeconds << " s";
            continue;
        }
        c.check(s, run);
    }
}

TEST(Surroundings, EachCaseEndsInTimeWithAnHonestAnswer) {
    RunCases(Place::Desktop);
}

TEST(Surroundings, EachCaseOfTheNodeProgramEndsInTimeWithAnHonestAnswer) {
    if (NodeProgram().empty()) GTEST_SKIP() << "ZQ_NODE_PROGRAM names no node program";
    RunCases(Place::Node);
}

}  // namespace
