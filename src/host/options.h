// Command-line options. Without any, the game behaves as it always has: these are additions for
// testing, recording and measuring.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/settings_choice.h"

// --jobs: far beyond any machine's cores. Each thread holds a game session and a replay's text
// (up to the replay reader's ceiling), so a larger number is a typing slip, not a wish for speed.
constexpr int MaxVerifyJobs = 64;

struct RunOptions {
    bool headless = false;
    bool rulesOnly = false;  // headless, and nothing is drawn: the rules alone
    int64_t frames = -1;     // -1: no limit
    int32_t stage = 1;       // the stage every new game begins at
    bool haveSeed = false;
    uint32_t seed = 0;
    std::string recordPath;
    std::string playPath;
    std::string dumpStatePath;  // "-" for standard output
    std::string screenshotPath;
    std::string hashTracePath;  // one line per pass: the pass number and the state's digest
    bool timedemo = false;      // play playPath headless at full speed and print the figures
    bool watch = false;         // watch playPath in the window, steered by the viewer's keys
    // Judge these replays as the score board does and print their verdicts, in this order.
    std::vector<std::string> verifyPaths;
    int verifyJobs = 1;      // --jobs: threads judging them at once
    bool keepRuns = true;    // a live game is kept in runs/ beside data.dat
    bool listRuns = false;   // print the kept runs instead of playing
    std::string submitPath;  // send this run to the score server and wait for its verdict
    std::string playerName;  // the name a run is sent under ("" : the stored one)
    std::string serverUrl;   // the score server ("" : the stored one)
    bool daily = false;      // play the server's seed of the day
    // Race a run's ghost: a replay file, or with raceDailyBest the day's best daily run.
    std::string racePath;
    bool raceDailyBest = false;           // --race best (with --daily)
    std::string ghostName;                // shown in its corner ("" : the file's name)
    std::optional<bool> ghostShown;       // --show-ghost, --hide-ghost (else the stored)
    std::optional<int32_t> ghostOpacity;  // --ghost-opacity, percent (else the stored)
    bool storeSendSettings = false;       // --name / --server on their own: store them and end
    bool help = false;
    bool version = false;
    std::string dataFolder;   // tried first for the assets
    SettingsChoice settings;  // display settings chosen for this run and stored
};

enum class OptionsResult { Run, Help, Version, Error };

// On Error, *error is a one-line message naming the option or value.
OptionsResult ParseOptions(int argc, const char* const* argv, RunOptions* options,
                           std::string* error);

const char* OptionsUsage();
