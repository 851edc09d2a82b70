// The built program, run as a player or a developer would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/rules_version.h"
#include "support/game_run.h"
#include "support/png_read.h"

namespace {

using nlohmann::json;
using testsupport::GameFolder;
using testsupport::GameRun;

// Parsing with exceptions off turns output that is not JSON into a discarded value, so a broken
// dump fails the test's checks instead of throwing out of it.
json Dump(const GameRun& run) {
    return json::parse(run.out, nullptr, false);
}

TEST(Program, HeadlessRunDumpsItsStateAfterTheRequestedFrames) {
    GameFolder folder;
    const GameRun run = folder.Run("--headless --frames 120 --dump-state -");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json dump = Dump(run);
    ASSERT_FALSE(dump.is_discarded()) << run.out;
    EXPECT_EQ(dump["frames"], 120);
    EXPECT_TRUE(dump["scene"].is_string());
    EXPECT_TRUE(dump["sounds"].is_array());
    // These five names are the fields of data.dat in file order, each four bytes, which is why
    // ShotWithShowFps below can set showFps at byte 16.
    for (const char* field : {"furthestStage", "hiscore", "fullScreen", "screenSize", "showFps"}) {
        EXPECT_TRUE(dump["saveData"].contains(field)) << field;
    }
}

TEST(Program, FrameRateIsSampledOverWindowsOfJustOverASecond) {
    GameFolder folder;
    // The first frame closes a window at once; afterwards 63 frames of 16 ms fill each window.
    const json first = Dump(folder.Run("--headless --frames 1 --dump-state -"));
    EXPECT_EQ(first["fpsValue"], 1);
    const json later = Dump(folder.Run("--headless --frames 200 --dump-state -"));
    EXPECT_EQ(later["fpsValue"], 63);
}

TEST(Program, ReplayOfARecordedRunGivesTheSameRun) {
    GameFolder folder;
    // Each line after the seed is a frame count and a hexadecimal mask, with an optional extra
    // word; the counts 30+5+20+3+40+2+50 add up to exactly the 150 frames asked for.
    folder.WriteFile("input.txt",
                     "zq-replay 1\nseed 99\n30 0\n5 10\n20 8\n3 0 f2\n40 4\n2 14\n50 0\n");
    const GameRun played = folder.Run(
        "--headless --play input.txt --frames 150 --record again.txt "
        "--dump-state first.json");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const GameRun replayed =
        folder.Run("--headless --play again.txt --frames 150 --dump-state second.json");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    // Byte-equal dumps show that what --record wrote reproduces the first run frame for frame.
    EXPECT_EQ(folder.ReadFile("first.json"), folder.ReadFile("second.json"));
    // A recording names the rules it was played under, right after its seed.
    EXPECT_NE(folder.ReadFile("again.txt")
                  .find("seed 99\nrules " + std::to_string(base::RulesVersion) + "\n"),
              std::string::npos);
}

TEST(Program, AReplayOfOtherRulesIsNotPlayed) {
    GameFolder folder;
    // One more than the built game's rules version, so the replay can never match and the game
    // must refuse it with exit code 2.
    const int other = base::RulesVersion + 1;
    folder.WriteFile("other.txt",
                     "zq-replay 1\nseed 5\nrules " + std::to_string(other) + "\n30 0\n");
    const GameRun run = folder.Run("--headless --play other.txt --frames 10");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("recorded under rules " + std::to_string(other)), std::string::npos)
        << run.err;
}

TEST(Program, TimedemoPlaysTheReplayToItsEndAndPrintsItsFigures) {
    GameFolder folder;
    // The counts 30+5+20+45 make 100 frames; with no --frames given, timedemo stops at the
    // replay's end, hence 100 in the message, the dump and the trace.
    folder.WriteFile("demo.txt", "zq-replay 1\nseed 5\n30 0\n5 10\n20 8\n45 4\n");
    const GameRun run =
        folder.Run("--timedemo demo.txt --hash-trace trace.txt --dump-state d.json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("timedemo: 100 frames in ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(" frames per second"), std::string::npos) << run.out;
    EXPECT_EQ(json::parse(folder.ReadFile("d.json"))["frames"], 100);

    // One digest per pass; the same replay digests alike, and other input from pass 31 on
    // (no button 1 on the title) digests alike up to pass 30 and differently after.
    const std::string trace = folder.ReadFile("trace.txt");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 100);
    EXPECT_EQ(trace.rfind("1 ", 0), 0u);
    ASSERT_EQ(folder.Run("--timedemo demo.txt --hash-trace again.txt").exitCode, 0);
    EXPECT_EQ(folder.ReadFile("again.txt"), trace);
    // Only the mask of the second line changes (10 to 0), and that line covers frames 31 to 35, so
    // the traces must match through pass 30 and part on pass 31.
    folder.WriteFile("other.txt", "zq-replay 1\nseed 5\n30 0\n5 0\n20 8\n45 4\n");
    ASSERT_EQ(folder.Run("--timedemo other.txt --hash-trace other-trace.txt").exitCode, 0);
    const std::string other = folder.ReadFile("other-trace.txt");
    // The offset just past the newline that ends pass 30, that is, the start of the line for pass
    // 31.
    const size_t pass31 = trace.find("\n31 ") + 1;
    EXPECT_EQ(other.substr(0, pass31), trace.substr(0, pass31));
    // The 22 bytes from that offset hold the pass number and the start of its digest, so the
    // comparison falls on pass 31 itself.
    EXPECT_NE(other.substr(pass31, 22), trace.substr(pass31, 22));
}

TEST(Program, EscapeInAReplayEndsTheRun) {
    GameFolder folder;
    // Escape arrives on frame 11 and ends the run before that frame counts, so the dump reports
    // 10.
    folder.WriteFile("esc.txt", "zq-replay 1\nseed 1\n10 0\n1 0 esc\n");
    const GameRun run = folder.Run("--headless --play esc.txt --dump-state -");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(run)["frames"], 10);
}

TEST(Program, BadInputGetsAOneLineMessageAndExitCodeTwo) {
    GameFolder folder;
    folder.WriteFile("bad.txt", "zq-replay 1\nseed 1\n10 0\n10 banana\n");
    const struct {
        const char* args;
        const char* mentions;
    } cases[] = {
        {"--headless --play bad.txt", "line 4"},
        {"--headless --play missing.txt", "missing.txt"},
        {"--headless --frames lots", "lots"},
        {"--no-such-option", "--no-such-option"},
    };
    // Each bad input must give exit code 2, name the offending part, and fit on one line ending in
    // its newline.
    for (const auto& c : cases) {
        const GameRun run = folder.Run(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

TEST(Program, AnyDataFileStartsTheGame) {
    // Empty, shorter than the 20 bytes of five fields, one byte over, and far over, all in filler
    // bytes; every size must still start the game.
    const std::string cases[] = {
        "",
        std::string(12, '\x01'),
        std::string(13, '\xFF'),
        std::string(21, '\x07'),
        std::string(4096, '\xEE'),
    };
    for (const std::string& bytes : cases) {
        GameFolder folder;
        folder.WriteFile("data.dat", bytes);
        const GameRun run = folder.Run("--headless --frames 5 --dump-state -");
        EXPECT_EQ(run.exitCode, 0) << bytes.size() << run.err;
        EXPECT_EQ(Dump(run)["frames"], 5) << bytes.size();
        // Nothing during these frames saves, so the file is as it was.
        EXPECT_EQ(folder.ReadFile("data.dat"), bytes);
    }
}

}  // namespace

namespace {

testsupport::Pixels ShotWithShowFps(int showFps) {
    GameFolder folder;
    // Twenty zero bytes are the five fields set to zero; byte 16 is the low byte of the fifth
    // field, showFps.
    std::string data(20, '\0');
    data[16] = static_cast<char>(showFps);
    folder.WriteFile("data.dat", data);
    const GameRun run = folder.Run("--headless --frames 100 --screenshot shot.png");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    testsupport::Pixels shot;
    EXPECT_TRUE(testsupport::ReadPng(folder.path() + "/shot.png", &shot));
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 240);
    return shot;
}

// The pixels that differ between two pictures inside and outside a box.
void CountDifferences(const testsupport::Pixels& a, const testsupport::Pixels& b, int x1, int y1,
                      int x2, int y2, int* inside, int* outside) {
    *inside = *outside = 0;
    // Loops over a's size only; the caller asserts that both pictures hold the same number of
    // pixels. The box is half-open: x1 and y1 are inside, x2 and y2 are not.
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            (x >= x1 && x < x2 && y >= y1 && y < y2 ? *inside : *outside) += 1;
        }
    }
}

TEST(Program, FrameRateDisplayShowsOnlyWhenTheSettingIsOne) {
    // Only the value 1 shows the display; 2 is taken for the same picture as 0, which the final
    // check confirms.
    const testsupport::Pixels off = ShotWithShowFps(0), on = ShotWithShowFps(1),
                              two = ShotWithShowFps(2);
    ASSERT_EQ(off.data.size(), 320u * 240u);
    ASSERT_EQ(on.data.size(), off.data.size());
    ASSERT_EQ(two.data.size(), off.data.size());
    int inside = 0, outside = 0;
    // "FPS" and three digits in the top-left 48x8 pixels, and nothing else changes.
    CountDifferences(on, off, 0, 0, 24, 8, &inside, &outside);
    EXPECT_GT(inside, 20) << "the letters";
    CountDifferences(on, off, 24, 0, 48, 8, &inside, &outside);
    EXPECT_GT(inside, 20) << "the figure";
    // The whole 48x8 box at once, so that outside counts every changed pixel beyond both the
    // letters and the figure.
    CountDifferences(on, off, 0, 0, 48, 8, &inside, &outside);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(two.data, off.data);
}

}  // namespace

namespace {

TEST(Program, WithoutASoundDeviceTheGamePlaysSilentlyAndSaysSoOnce) {
    GameFolder folder;
    // An audio driver name that does not exist stands for a machine with no sound device. The
    // dummy video driver avoids needing a display, and XDG_DATA_HOME keeps the player's folder
    // inside the test's own.
    const GameRun run =
        folder.Run("--frames 10 --dump-state -",
                   "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=no-such-driver XDG_DATA_HOME='" +
                       folder.path() + "/xdg'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "zq: no sound device; playing without sound\n");
    EXPECT_EQ(Dump(run)["frames"], 10);
}

}  // namespace
