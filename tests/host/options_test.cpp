/*
 * Checks ParseOptions through a helper that puts "zq" in front of the arguments, as a program
 * name, the way a real command line has it. Each call starts from the defaults rather than from
 * the last call's result: after earlier calls, an empty line still gives headless false and frames
 * -1. Accepted lines must fill RunOptions and give Run, Help or Version. Rejected lines must give
 * Error, with a one-line message that names the offending word or option. Display settings follow
 * the last word given, and only some of them count as changing the save data.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// args is taken by value, so putting "zq" in front leaves the caller's list untouched; args.data()
// is passed as argv.
OptionsResult Parse(std::vector<const char*> args, RunOptions* options, std::string* error) {
    args.insert(args.begin(), "zq");
    return ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(Options, AcceptsEveryOption) {
    RunOptions o;
    std::string error;
    // 4294967295 is the largest 32-bit unsigned value and is accepted; one more is rejected in the
    // next test.
    ASSERT_EQ(Parse({"--headless", "--frames", "120", "--seed", "4294967295", "--record", "r.txt",
                     "--dump-state", "-", "--screenshot", "s.png", "--stage", "15"},
                    &o, &error),
              OptionsResult::Run)
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_TRUE(o.haveSeed);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.recordPath, "r.txt");
    EXPECT_EQ(o.dumpStatePath, "-");
    EXPECT_EQ(o.screenshotPath, "s.png");
    EXPECT_EQ(o.stage, 15);
    ASSERT_EQ(Parse({"--timedemo", "run.txt", "--hash-trace", "h.txt"}, &o, &error),
              OptionsResult::Run)
        << error;
    EXPECT_TRUE(o.timedemo);
    // --timedemo turns on headless by itself, with no --headless given.
    EXPECT_TRUE(o.headless);  // a timedemo never opens a window
    EXPECT_EQ(o.playPath, "run.txt");
    EXPECT_EQ(o.hashTracePath, "h.txt");
    ASSERT_EQ(Parse({"--watch", "run.txt", "--stage", "8", "--screenshot", "s.png"}, &o, &error),
              OptionsResult::Run)
        << error;
    EXPECT_TRUE(o.watch);
    // After the timedemo call, --watch gives headless false again, which shows each parse starts
    // afresh.
    EXPECT_FALSE(o.headless);  // watching is in the window
    EXPECT_EQ(o.playPath, "run.txt");
    // A race: a file, or the day's best with --daily; the ghost's look for this run.
    ASSERT_EQ(Parse({"--race", "ghost.zqr", "--play", "run.txt", "--hide-ghost", "--ghost-opacity",
                     "35", "--ghost-name", "Ann"},
                    &o, &error),
              OptionsResult::Run)
        << error;
    EXPECT_EQ(o.racePath, "ghost.zqr");
    EXPECT_FALSE(o.raceDailyBest);
    // --hide-ghost clears ghostShown; the opacity 35 lies inside the accepted range, which rejects
    // 9 and 101.
    EXPECT_EQ(o.ghostShown, false);
    EXPECT_EQ(o.ghostOpacity, 35);
    EXPECT_EQ(o.ghostName, "Ann");
    ASSERT_EQ(Parse({"--daily", "--race", "best"}, &o, &error), OptionsResult::Run) << error;
    // "best" after --race means the day's best only with --daily; the path is then left empty, and
    // without --daily the same words are an error.
    EXPECT_TRUE(o.raceDailyBest && o.racePath.empty());
    EXPECT_EQ(Parse({"--help"}, &o, &error), OptionsResult::Help);
    EXPECT_EQ(Parse({}, &o, &error), OptionsResult::Run);
    EXPECT_FALSE(o.headless);
    // With no arguments, frames is -1.
    EXPECT_EQ(o.frames, -1);
    // The rules alone are always played headless.
    ASSERT_EQ(Parse({"--rules-only", "--play", "run.txt"}, &o, &error), OptionsResult::Run);
    // --rules-only forces headless, with no --headless given.
    EXPECT_TRUE(o.rulesOnly && o.headless);
    ASSERT_EQ(Parse({"--data", "/opt/zq", "--verify", "run.txt"}, &o, &error), OptionsResult::Run)
        << error;
    EXPECT_EQ(o.verifyPaths, std::vector<std::string>{"run.txt"});
    EXPECT_EQ(o.dataFolder, "/opt/zq");
    // With no --jobs, files are verified on one thread.
    EXPECT_EQ(o.verifyJobs, 1);
    // Many files, up to the next option, judged on --jobs threads.
    ASSERT_EQ(
        Parse({"--verify", "a.txt", "b.txt", "c.txt", "--jobs", "64", "--data", "d"}, &o, &error),
        OptionsResult::Run)
        << error;
    // --verify takes every word after it up to the next option; 64 is accepted as the job count,
    // while 0 and 65 are rejected.
    EXPECT_EQ(o.verifyPaths, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(o.verifyJobs, 64);
    // Games are kept unless the player says otherwise; the listing needs only the data.
    EXPECT_TRUE(o.keepRuns);
    // --window-size 320 is accepted here, while 800 and "640px" are rejected.
    ASSERT_EQ(Parse({"--no-keep-runs", "--window-size", "320"}, &o, &error), OptionsResult::Run);
    EXPECT_FALSE(o.keepRuns);
    ASSERT_EQ(Parse({"--list-runs", "--data", "/opt/zq"}, &o, &error), OptionsResult::Run) << error;
    EXPECT_TRUE(o.listRuns);
    // Sending: --name and --server on their own are stored; with --submit they are for that run.
    ASSERT_EQ(Parse({"--name", "Zoë Q", "--server", "https://scores.example"}, &o, &error),
              OptionsResult::Run)
        << error;
    // --name and --server on their own mark the settings to be stored; with --submit or --daily
    // they are not.
    EXPECT_TRUE(o.storeSendSettings);
    EXPECT_EQ(o.playerName, "Zoë Q");
    ASSERT_EQ(Parse({"--submit", "r.zqr", "--name", "q", "--server", "http://h:1"}, &o, &error),
              OptionsResult::Run)
        << error;
    EXPECT_FALSE(o.storeSendSettings);
    EXPECT_EQ(o.submitPath, "r.zqr");
    ASSERT_EQ(Parse({"--daily", "--server", "http://h:1", "--window-size", "320"}, &o, &error),
              OptionsResult::Run)
        << error;
    EXPECT_TRUE(o.daily);
    EXPECT_FALSE(o.storeSendSettings);
}

// Every case must fail. Its message must contain the text in mentions (the bad value, the option,
// or the option it clashes with) and must have no line break.
TEST(Options, RejectsBadInputNamingIt) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
    // An empty value, as in "--frames" "" and "--data" "", names the option rather than the empty
    // word. "--stage 0" is looked for quoted, so a bare 0 elsewhere in the message would not pass.
    // --watch with --play is named by "different replays", and ghost options without --race name
    // --race.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "-3"}, "-3"},
        {{"--frames", "12x"}, "12x"},
        {{"--frames", ""}, "--frames"},
        {{"--seed", "4294967296"}, "4294967296"},
        {{"--seed", "-1"}, "-1"},
        {{"--play", "a", "--seed", "3"}, "--seed"},
        {{"--dump-state", ""}, "--dump-state"},
        {{"--stage", "0"}, "\"0\""},
        {{"--stage", "100"}, "100"},
        {{"--timedemo", "a.txt", "--play", "b.txt"}, "--timedemo"},
        {{"--timedemo", "a.txt", "--seed", "3"}, "--seed"},
        {{"--hash-trace", ""}, "--hash-trace"},
        {{"--window-size", "800"}, "--window-size"},
        {{"--window-size", "640px"}, "--window-size"},
        {{"--window-size"}, "--window-size"},
        {{"--display", "-1"}, "--display"},
        {{"--display", "64"}, "--display"},
        {{"--display", "two"}, "--display"},
        {{"--data"}, "--data"},
        {{"--data", ""}, "--data"},
        {{"--rules-only", "--screenshot", "s.png"}, "--rules-only"},
        {{"--verify"}, "--verify"},
        {{"--verify", "run.txt", "--headless"}, "--verify"},
        {{"--stage", "3", "--verify", "run.txt"}, "--verify"},
        {{"--list-runs", "--headless"}, "--list-runs"},
        {{"--list-runs", "--verify", "run.txt"}, "--list-runs"},
        {{"--verify", "a.txt", "", "b.txt"}, "--verify"},
        {{"--verify", "a.txt", "--jobs", "0"}, "--jobs"},
        {{"--verify", "a.txt", "--jobs", "65"}, "--jobs"},
        {{"--verify", "a.txt", "--jobs", "99999999999"}, "--jobs"},
        {{"--verify", "a.txt", "--jobs"}, "--jobs"},
        {{"--jobs", "2"}, "--jobs"},
        {{"--list-runs", "--jobs", "2"}, "--jobs"},
        {{"--jobs", "2", "--headless"}, "--jobs"},
        {{"--submit"}, "--submit"},
        {{"--submit", "r.zqr", "--headless"}, "--submit"},
        {{"--name", ""}, "--name"},
        {{"--name", "tab\there"}, "--name"},
        {{"--name", "xxxxxxxxxxxxxxxxxxxxxxxxx"}, "--name"},
        {{"--server", "ftp://h"}, "--server"},
        {{"--server", "http://"}, "--server"},
        {{"--name", "q", "--headless"}, "--name"},
        {{"--daily", "--seed", "4"}, "--daily"},
        {{"--watch"}, "--watch"},
        {{"--watch", ""}, "--watch"},
        {{"--watch", "a.txt", "--headless"}, "--headless"},
        {{"--watch", "a.txt", "--rules-only"}, "--rules-only"},
        {{"--watch", "a.txt", "--frames", "10"}, "--frames"},
        {{"--watch", "a.txt", "--record", "r.txt"}, "--record"},
        {{"--watch", "a.txt", "--hash-trace", "h.txt"}, "--hash-trace"},
        {{"--watch", "a.txt", "--play", "b.txt"}, "different replays"},
        {{"--watch", "a.txt", "--seed", "3"}, "--seed"},
        {{"--race"}, "--race"},
        {{"--race", ""}, "--race"},
        {{"--race", "best"}, "--daily"},
        {{"--race", "a.txt", "--watch", "b.txt"}, "--watch"},
        {{"--race", "a.txt", "--timedemo", "b.txt"}, "--timedemo"},
        {{"--race", "a.txt", "--verify", "b.txt"}, "--verify"},
        {{"--ghost-opacity", "50"}, "--race"},
        {{"--hide-ghost"}, "--race"},
        {{"--ghost-name", "q"}, "--race"},
        {{"--race", "a.txt", "--ghost-opacity", "9"}, "--ghost-opacity"},
        {{"--race", "a.txt", "--ghost-opacity", "101"}, "--ghost-opacity"},
        {{"--race", "a.txt", "--ghost-name", "tab\there"}, "--ghost-name"},
    };
    for (const Case& c : cases) {
        // A fresh RunOptions for each case, so nothing carries over from the one before.
        RunOptions o;
        std::string error;
        EXPECT_EQ(Parse(c.args, &o, &error), OptionsResult::Error) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(Options, DisplaySettingsAreCollectedAndTheLastWordWins) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--fullscreen", "--window-size", "1280", "--show-fps", "--display", "1",
                     "--data", "/opt/zq"},
                    &o, &error),
              OptionsResult::Run)
        << error;
    EXPECT_EQ(o.settings.fullScreen, FullScreenChoice::FullScreen);
    EXPECT_EQ(o.settings.windowWidth, 1280);
    EXPECT_EQ(o.settings.fps, FpsChoice::Show);
    EXPECT_EQ(o.settings.display, 1);
    EXPECT_EQ(o.dataFolder, "/opt/zq");
    // Full screen, window size or the FPS choice given counts as changing the save data.
    EXPECT_TRUE(o.settings.ChangesSaveData());

    // Within each pair the later word wins: --windowed after --fullscreen, and --hide-fps after
    // --show-fps.
    ASSERT_EQ(Parse({"--fullscreen", "--windowed", "--show-fps", "--hide-fps"}, &o, &error),
              OptionsResult::Run);
    EXPECT_EQ(o.settings.fullScreen, FullScreenChoice::Windowed);
    EXPECT_EQ(o.settings.fps, FpsChoice::Hide);

    // The display is for this run only: it alone does not touch data.dat.
    ASSERT_EQ(Parse({"--display", "0"}, &o, &error), OptionsResult::Run);
    // --display on its own is for this run only, so nothing is to be saved.
    EXPECT_FALSE(o.settings.ChangesSaveData());
    EXPECT_EQ(Parse({"--version"}, &o, &error), OptionsResult::Version);
}

}  // namespace
