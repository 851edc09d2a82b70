#include "host/options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Far beyond any desk; a larger number is a typing slip.
constexpr int32_t MaxDisplayIndex = 63;

template <typename T>
bool ParseWhole(std::string_view text, T* value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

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
           "  --data DIR          look for the game's data in DIR first\n"
           "  --verify FILE       judge a replay's first game as the score board does and print\n"
           "                      the verdict as one JSON line (only --data goes with it)\n"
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
           "  4  --verify: the run was rejected (the verdict says why)\n";
}

OptionsResult ParseOptions(int argc, const char* const* argv, RunOptions* options,
                           std::string* error) {
    RunOptions out;
    std::string timedemoPath;
    bool optionBesideVerify = false;  // one that would change a run, which a verdict must not
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view* v) {
            if (i + 1 >= argc) {
                *error = "zq: option " + std::string(arg) + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        auto badValue = [&](std::string_view v) {
            *error = "zq: bad value \"" + std::string(v) + "\" for option " + std::string(arg);
            return OptionsResult::Error;
        };
        std::string_view v;
        if (arg != "--verify" && arg != "--data" && arg != "--help" && arg != "-h" &&
            arg != "--version") {
            optionBesideVerify = true;
        }
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--rules-only") {
            out.rulesOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--fullscreen" || arg == "--windowed") {
            out.settings.fullScreen =
                arg == "--fullscreen" ? FullScreenChoice::FullScreen : FullScreenChoice::Windowed;
        } else if (arg == "--show-fps" || arg == "--hide-fps") {
            out.settings.fps = arg == "--show-fps" ? FpsChoice::Show : FpsChoice::Hide;
        } else if (arg == "--window-size") {
            if (!value(&v)) return OptionsResult::Error;
            int32_t width = 0;
            if (!ParseWhole(v, &width) || (width != 320 && width != 640 && width != 1280)) {
                return badValue(v);
            }
            out.settings.windowWidth = width;
        } else if (arg == "--display") {
            if (!value(&v)) return OptionsResult::Error;
            if (!ParseWhole(v, &out.settings.display) || out.settings.display < 0 ||
                out.settings.display > MaxDisplayIndex) {
                return badValue(v);
            }
        } else if (arg == "--data") {
            if (!value(&v)) return OptionsResult::Error;
            if (v.empty()) return badValue(v);
            out.dataFolder = v;
        } else if (arg == "--frames") {
            if (!value(&v)) return OptionsResult::Error;
            if (!ParseWhole(v, &out.frames) || out.frames < 0) return badValue(v);
        } else if (arg == "--stage") {
            if (!value(&v)) return OptionsResult::Error;
            if (!ParseWhole(v, &out.stage) || out.stage < 1 || out.stage > 99) return badValue(v);
        } else if (arg == "--seed") {
            if (!value(&v)) return OptionsResult::Error;
            if (!ParseWhole(v, &out.seed)) return badValue(v);
            out.haveSeed = true;
        } else if (arg == "--record" || arg == "--play" || arg == "--dump-state" ||
                   arg == "--screenshot" || arg == "--hash-trace" || arg == "--timedemo" ||
                   arg == "--verify") {
            if (!value(&v)) return OptionsResult::Error;
            if (v.empty()) return badValue(v);
            if (arg == "--timedemo") out.timedemo = true;
            std::string& target = arg == "--record"       ? out.recordPath
                                  : arg == "--play"       ? out.playPath
                                  : arg == "--timedemo"   ? timedemoPath
                                  : arg == "--dump-state" ? out.dumpStatePath
                                  : arg == "--hash-trace" ? out.hashTracePath
                                  : arg == "--verify"     ? out.verifyPath
                                                          : out.screenshotPath;
            target = v;
        } else {
            *error = "zq: unknown option " + std::string(arg) + " (see --help)";
            return OptionsResult::Error;
        }
    }
    if (out.timedemo) {
        if (!out.playPath.empty() && out.playPath != timedemoPath) {
            *error = "zq: --timedemo and --play name different replays";
            return OptionsResult::Error;
        }
        out.playPath = timedemoPath;
        out.headless = true;
    }
    if (out.rulesOnly) {
        if (!out.screenshotPath.empty()) {
            *error = "zq: --screenshot cannot be combined with --rules-only (nothing is drawn)";
            return OptionsResult::Error;
        }
        out.headless = true;
    }
    if (!out.verifyPath.empty()) {
        // A verdict depends on the replay and the game's data alone.
        if (optionBesideVerify) {
            *error = "zq: --verify takes no other option than --data";
            return OptionsResult::Error;
        }
    }
    if (out.haveSeed && !out.playPath.empty()) {
        *error = "zq: --seed cannot be combined with --play (the replay holds its seed)";
        return OptionsResult::Error;
    }
    *options = std::move(out);
    return options->help      ? OptionsResult::Help
           : options->version ? OptionsResult::Version
                              : OptionsResult::Run;
}
