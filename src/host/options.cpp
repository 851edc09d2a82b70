/*
 * Parses the command line into RunOptions and supplies the text that explains it. ParseOptions
 * walks argv once, filling a local RunOptions, and each option that takes a value consumes the
 * argument after it. Two flags note options that would clash with --verify or --submit. After the
 * walk, checks across options merge or reject combinations. Only when every check passes is the
 * result moved into *options and Run, Help or Version returned; on Error, *error holds one line
 * and *options is left as it was.
 */
#include "host/options.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "base/player_name.h"
#include "host/ghost_look.h"

namespace {

// Far beyond any desk; a larger number is a typing slip.
constexpr int32_t MaxDisplayIndex = 63;

// True only when the whole text is one number that fits T. from_chars takes no leading spaces or
// '+', so "+5", " 5" and "12x" fail, and a value too large for T comes back as out of range.
template <typename T>
bool ParseWhole(std::string_view text, T* value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// What the score server takes as a name, less what only it can judge.
bool IsServerUrl(std::string_view url) {
    // Bytes are read unsigned, so space, control bytes and DEL are refused while bytes of 0x80 and
    // above pass.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return (url.rfind("http://", 0) == 0 && url.size() > 7) ||
           (url.rfind("https://", 0) == 0 && url.size() > 8);
}

}  // namespace

// This is a string literal, so the pointer stays valid for the whole program.
const char* OptionsUsage() {
    return "usage: zq [options]\n"
           "  --headless          no window, no sound device; a virtual 16 ms clock\n"
           "  --rules-only        headless and drawing nothing: the rules alone, at full speed\n"
           "  --frames N          end after N passes of the main loop\n"
           "  --seed N            seed of the random generator (0..4294967295)\n"
           "  --stage N           every new game begins at stage N (1..99) instead of 1\n"
           "  --record FILE       write every frame's input as a replay\n"
           "  --play FILE         take every frame's input from a replay\n"
           "  --dump-state FILE   at exit, write the game's state as JSON ('-': standard output)\n"
           "  --screenshot FILE   at exit, write the 320x240 picture as a PNG\n"
           "  --hash-trace FILE   after every pass, a line: pass, state digest, scene, stage\n"
           "  --timedemo FILE     play a replay headless as fast as possible; print frames,\n"
           "                      seconds and frames per second\n"
           "  --watch FILE        watch a replay in the window: Space pauses, Left and Right\n"
           "                      go 10 s back and on, Home and End to the start and the end,\n"
           "                      Up and Down (or 1, 2, 4, 8) set the speed, Escape stops\n"
           "  --race FILE         race a run's ghost: it plays each stage from its own start of\n"
           "                      it beside yours, and each clear shows the gap in time\n"
           "  --race best         with --daily: race the day's best daily run on the server\n"
           "  --ghost-name NAME   the name the ghost's corner shows (else the file's)\n"
           "  --show-ghost, --hide-ghost, --ghost-opacity PERCENT (10..100)\n"
           "                      how the ghost is drawn, stored in settings.txt; G shows and\n"
           "                      hides it while racing\n"
           "  --data DIR          take the game's data from DIR and nowhere else\n"
           "  --verify FILE...    judge the game each replay names as the score board does and\n"
           "                      print each verdict as one JSON line, in the order given (only\n"
           "                      --data and --jobs go with it)\n"
           "  --jobs N            --verify: judge N replays at once, on N threads (1..64; 1)\n"
           "  --no-keep-runs      do not keep this session's games in runs/ beside data.dat\n"
           "  --list-runs         print the kept runs, newest first (only --data goes with it)\n"
           "\n"
           "The score server (nothing is sent unless one of these asks for it):\n"
           "  --submit FILE       send a run and wait for its verdict (with --name, --server)\n"
           "  --daily             play the server's seed of the day (with --server)\n"
           "  --name NAME         the name runs are sent under; on its own, stored as the default\n"
           "  --server URL        the score server; on its own, stored as the default\n"
           "\n"
           "Display settings, stored in data.dat for this and later runs:\n"
           "  --fullscreen        full screen (Alt+Enter switches while playing)\n"
           "  --windowed          in a window\n"
           "  --window-size W     the window opens W pixels wide: 320, 640 or 1280\n"
           "  --show-fps          show the frame rate\n"
           "  --hide-fps          hide the frame rate\n"
           "For this run only:\n"
           "  --display N         open on display N (0 is the first)\n"
           "\n"
           "  --version           print the version\n"
           "  --help              show this\n"
           "exit codes:\n"
           "  0  the game ended normally\n"
           "  1  the game could not start (no window, no display) or refused a stage\n"
           "  2  a bad option or replay: nothing was run\n"
           "  3  the run ended but --record, --dump-state, --screenshot or --hash-trace\n"
           "     could not be written\n"
           "  4  --verify: the run was rejected (the verdict says why)\n"
           "--verify over many files ends with 2 when any file cannot be read (the others are\n"
           "still judged), else 4 when any run is rejected, else 0; 3 when the verdicts cannot\n"
           "be written\n"
           "--submit ends with 0 when the run is verified, 1 when it is rejected or the server\n"
           "cannot be reached, 2 for a bad option or run, 3 when the stored defaults cannot be\n"
           "written\n";
}

OptionsResult ParseOptions(int argc, const char* const* argv, RunOptions* options,
                           std::string* error) {
    RunOptions out;
    std::string timedemoPath;
    std::string watchPath;
    bool haveJobs = false;
    bool optionBesideVerify = false;   // one that would change a run, which a verdict must not
    bool optionBesideSending = false;  // one that neither sends nor names where and as whom
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i past the value so the loop does not read it as an option. The value is taken as
        // given even when it starts with '-', so in --data -x the folder is "-x".
        auto value = [&](std::string_view* v) {
            if (i + 1 >= argc) {
                *error = "zq: option " + std::string(arg) + " needs a value";
                // Leaves i where it is and returns false; the caller then returns Error with the
                // message set here.
                return false;
            }
            *v = argv[++i];
            return true;
        };
        auto badValue = [&](std::string_view v) {
            *error = "zq: bad value \"" + std::string(v) + "\" for option " + std::string(arg);
            return OptionsResult::Error;
        };
        // The board's own rule, so the game never stores a name the board refuses.
        auto badName = [&] {
            *error = "zq: a name for " + std::string(arg) + " is 1 to " +
                     std::to_string(base::MaxNameCharacters) +
                     " printable characters (no control, direction or zero-width character)";
            return OptionsResult::Error;
        };
        std::string_view v;
        // These flags are tested on the option's name only, because values are consumed by value()
        // or the --verify loop and never reach this test. --data is on both lists, so it goes with
        // --verify and with --submit.
        if (arg != "--verify" && arg != "--jobs" && arg != "--list-runs" && arg != "--data" &&
            arg != "--help" && arg != "-h" && arg != "--version") {
            optionBesideVerify = true;
        }
        if (arg != "--submit" && arg != "--name" && arg != "--server" && arg != "--data") {
            optionBesideSending = true;
        }
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--rules-only") {
            out.rulesOnly = true;
        } else if (arg == "--no-keep-runs") {
            out.keepRuns = false;
        } else if (arg == "--list-runs") {
            out.listRuns = true;
        } else if (arg == "--daily") {
            out.daily = true;
        } else if (arg == "--name") {
            if (!value(&v)) return OptionsResult::Error;
            if (!base::IsAcceptableName(v)) return badName();
            out.playerName = v;
        } else if (arg == "--server") {
            if (!value(&v)) return OptionsResult::Error;
            if (!IsServerUrl(v)) {
                *error = "zq: --server takes an address starting with http:// or https://";
                return OptionsResult::Error;
            }
            out.serverUrl = v;
        } else if (arg == "--race") {
            if (!value(&v)) return OptionsResult::Error;
            // An empty value is neither the word best nor a path.
            if (v.empty()) return badValue(v);
            // Only the exact word best asks for the daily best. Any other value is a path, so
            // ./best names a file called best.
            out.raceDailyBest = v == "best";
            if (!out.raceDailyBest) out.racePath = v;
        } else if (arg == "--ghost-name") {
            if (!value(&v)) return OptionsResult::Error;
            if (!base::IsAcceptableName(v)) return badName();
            out.ghostName = v;
        } else if (arg == "--show-ghost" || arg == "--hide-ghost") {
            out.ghostShown = arg == "--show-ghost";
        } else if (arg == "--ghost-opacity") {
            if (!value(&v)) return OptionsResult::Error;
            int32_t percent = 0;
            // A value outside 10 to 100 is refused rather than clamped: 5 is an error, not 10.
            if (!ParseWhole(v, &percent) || percent < GhostOpacityMin ||
                percent > GhostOpacityMax) {
                return badValue(v);
            }
            out.ghostOpacity = percent;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--fullscreen" || arg == "--windowed") {
            // Of repeated or opposite choices, the last one given wins, here and for the frame
            // rate.
            out.settings.fullScreen =
                arg == "--fullscreen" ? FullScreenChoice::FullScreen : FullScreenChoice::Windowed;
        } else if (arg == "--show-fps" || arg == "--hide-fps") {
            out.settings.fps = arg == "--show-fps" ? FpsChoice::Show : FpsChoice::Hide;
        } else if (arg == "--window-size") {
            if (!value(&v)) return OptionsResult::Error;
            int32_t width = 0;
            // Only the three listed widths are taken; 800 parses but is refused.
            if (!ParseWhole(v, &width) || (width != 320 && width != 640 && width != 1280)) {
                return badValue(v);
            }
            out.settings.windowWidth = width;
        } else if (arg == "--display") {
            if (!value(&v)) return OptionsResult::Error;
            // Parsed straight into the settings; a failure returns before they are used, since out
            // is then discarded.
            if (!ParseWhole(v, &out.settings.display) || out.settings.display < 0 ||
                out.settings.display > MaxDisplayIndex) {
                return badValue(v);
            }
        } else if (arg == "--data") {
            if (!value(&v)) return OptionsResult::Error;
            if (v.empty()) return badValue(v);
            out.dataFolder = v;
        } else if (arg == "--verify") {
            // One file or more: every argument up to the next option names one.
            if (!value(&v)) return OptionsResult::Error;
            if (v.empty()) return badValue(v);
            out.verifyPaths.emplace_back(v);
            // Arguments are taken until one starts with '-', so --verify a b --data d names two
            // files. An empty argument has no '-' and so enters the loop, where it is refused.
            while (i + 1 < argc && argv[i + 1][0] != '-') {
                if (argv[i + 1][0] == '\0') return badValue(argv[i + 1]);
                out.verifyPaths.emplace_back(argv[++i]);
            }
        } else if (arg == "--jobs") {
            if (!value(&v)) return OptionsResult::Error;
            // MaxVerifyJobs bounds the thread count; 0 and anything above it get their own
            // message.
            if (!ParseWhole(v, &out.verifyJobs) || out.verifyJobs < 1 ||
                out.verifyJobs > MaxVerifyJobs) {
                *error = "zq: --jobs takes a number of threads from 1 to " +
                         std::to_string(MaxVerifyJobs) + ", not \"" + std::string(v) + "\"";
                return OptionsResult::Error;
            }
            haveJobs = true;
        } else if (arg == "--frames") {
            if (!value(&v)) return OptionsResult::Error;
            // Only 0 or more is accepted, and the --watch check below reads any such value as
            // --frames having been given.
            if (!ParseWhole(v, &out.frames) || out.frames < 0) return badValue(v);
        } else if (arg == "--stage") {
            if (!value(&v)) return OptionsResult::Error;
            if (!ParseWhole(v, &out.stage) || out.stage < 1 || out.stage > 99) return badValue(v);
        } else if (arg == "--seed") {
            if (!value(&v)) return OptionsResult::Error;
            // There is no range test here: from_chars reports a number too large for the seed's
            // type as out of range.
            if (!ParseWhole(v, &out.seed)) return badValue(v);
            out.haveSeed = true;
        } else if (arg == "--record" || arg == "--play" || arg == "--dump-state" ||
                   arg == "--screenshot" || arg == "--hash-trace" || arg == "--timedemo" ||
                   arg == "--submit" || arg == "--watch") {
            if (!value(&v)) return OptionsResult::Error;
            // An empty path is refused for every file option.
            if (v.empty()) return badValue(v);
            if (arg == "--timedemo") out.timedemo = true;
            if (arg == "--watch") out.watch = true;
            // Picks which string this option fills; --screenshot is the one left when every other
            // name fails. Given twice, an option keeps its last value.
            std::string& target = arg == "--record"       ? out.recordPath
                                  : arg == "--play"       ? out.playPath
                                  : arg == "--timedemo"   ? timedemoPath
                                  : arg == "--watch"      ? watchPath
                                  : arg == "--dump-state" ? out.dumpStatePath
                                  : arg == "--hash-trace" ? out.hashTracePath
                                  : arg == "--submit"     ? out.submitPath
                                                          : out.screenshotPath;
            target = v;
        } else {
            *error = "zq: unknown option " + std::string(arg) + " (see --help)";
            return OptionsResult::Error;
        }
    }
    // --timedemo and --play may name the same file. Otherwise the timedemo's file becomes the
    // replay, and the run is made headless.
    if (out.timedemo) {
        if (!out.playPath.empty() && out.playPath != timedemoPath) {
            *error = "zq: --timedemo and --play name different replays";
            return OptionsResult::Error;
        }
        out.playPath = timedemoPath;
        out.headless = true;
    }
    if (out.watch) {
        // Watching is a viewer at a window, who decides which passes are seen and when it ends.
        if (out.headless || out.rulesOnly || out.timedemo || out.frames >= 0 || out.daily ||
            !out.recordPath.empty() || !out.hashTracePath.empty()) {
            *error =
                "zq: --watch plays in the window until the viewer stops: it takes neither "
                "--headless, --rules-only, --timedemo, --frames, --record, --hash-trace nor "
                "--daily";
            return OptionsResult::Error;
        }
        // --play may name the same file as --watch; the watched file then becomes the replay that
        // is played.
        if (!out.playPath.empty() && out.playPath != watchPath) {
            *error = "zq: --watch and --play name different replays";
            return OptionsResult::Error;
        }
        out.playPath = watchPath;
    }
    const bool racing = !out.racePath.empty() || out.raceDailyBest;
    // Ghost look options given without a race are refused rather than ignored.
    if (!racing && (!out.ghostName.empty() || out.ghostShown || out.ghostOpacity)) {
        *error = "zq: --ghost-name, --show-ghost, --hide-ghost and --ghost-opacity go with --race";
        return OptionsResult::Error;
    }
    if (racing && (out.watch || out.timedemo)) {
        *error = "zq: --race plays a ghost beside a game: not with --watch or --timedemo";
        return OptionsResult::Error;
    }
    if (out.raceDailyBest && !out.daily) {
        *error =
            "zq: --race best races the day's best daily run: it goes with --daily (a file "
            "named best is ./best)";
        return OptionsResult::Error;
    }
    // Rules-only implies headless. This comes after the --watch check, which therefore refuses
    // --rules-only by name.
    if (out.rulesOnly) {
        if (!out.screenshotPath.empty()) {
            *error = "zq: --screenshot cannot be combined with --rules-only (nothing is drawn)";
            return OptionsResult::Error;
        }
        out.headless = true;
    }
    if (!out.verifyPaths.empty()) {
        // A verdict depends on the replay and the game's data alone.
        if (optionBesideVerify) {
            *error = "zq: --verify takes no other options than --data and --jobs";
            return OptionsResult::Error;
        }
    } else if (haveJobs) {
        *error = "zq: --jobs goes only with --verify";
        return OptionsResult::Error;
    }
    // --list-runs is outside the --verify flag's list, so this flag catches every option except
    // --data, --jobs, --help and --version. --verify is refused here by its paths, and --jobs
    // alone by the check above.
    if (out.listRuns && (optionBesideVerify || !out.verifyPaths.empty())) {
        *error = "zq: --list-runs takes no other option than --data";
        return OptionsResult::Error;
    }
    const bool namesSending = !out.playerName.empty() || !out.serverUrl.empty();
    if (!out.submitPath.empty() && optionBesideSending) {
        *error = "zq: --submit takes no other options than --name, --server and --data";
        return OptionsResult::Error;
    }
    if (out.daily && (out.haveSeed || !out.playPath.empty() || !out.playerName.empty())) {
        *error = "zq: --daily plays the server's seed: it takes neither --seed, --play nor --name";
        return OptionsResult::Error;
    }
    // A name or server given with neither a run to send nor a daily game means storing them as
    // defaults. That is allowed only with nothing else but --data.
    if (namesSending && out.submitPath.empty() && !out.daily) {
        if (optionBesideSending) {
            *error =
                "zq: --name and --server on their own store the default; with a game they "
                "go only with --submit or --daily";
            return OptionsResult::Error;
        }
        out.storeSendSettings = true;
    }
    // playPath already holds the --timedemo or --watch file, so --seed is refused with those too.
    if (out.haveSeed && !out.playPath.empty()) {
        *error = "zq: --seed cannot be combined with --play (the replay holds its seed)";
        return OptionsResult::Error;
    }
    *options = std::move(out);
    // Every check runs first, so --help alongside a clash still fails. When both --help and
    // --version are given, help wins.
    return options->help      ? OptionsResult::Help
           : options->version ? OptionsResult::Version
                              : OptionsResult::Run;
}
