// A run watched as a viewer steers it: each key's command, and, played headless, every seek and
// every fast frame shows the state and the picture a plain playback shows at that pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/replay.h"
#include "compositor/compositor.h"
#include "core/frame_loop.h"
#include "flow/game_state_hash.h"
#include "flow/session.h"
#include "flow/watch_controls.h"
#include "flow/watched_run.h"
#include "platform/input_map.h"
#include "platform/pass_view.h"

namespace {

TEST(WatchControls, KeysGiveTheirCommands) {
    const std::vector<std::pair<int, WatchCommand>> table = {
        {plat::ScancodeSpace, WatchCommand::PauseOrPlay},
        {plat::ScancodeP, WatchCommand::PauseOrPlay},
        {plat::ScancodeRight, WatchCommand::Forward},
        {plat::ScancodeLeft, WatchCommand::Back},
        {plat::ScancodeHome, WatchCommand::ToStart},
        {plat::ScancodeEnd, WatchCommand::ToEnd},
        {plat::ScancodeUp, WatchCommand::Faster},
        {plat::ScancodeEquals, WatchCommand::Faster},
        {plat::ScancodeKeypadPlus, WatchCommand::Faster},
        {plat::ScancodeDown, WatchCommand::Slower},
        {plat::ScancodeMinus, WatchCommand::Slower},
        {plat::ScancodeKeypadMinus, WatchCommand::Slower},
        {plat::Scancode1, WatchCommand::Speed1},
        {plat::Scancode2, WatchCommand::Speed2},
        {plat::Scancode4, WatchCommand::Speed4},
        {plat::Scancode8, WatchCommand::Speed8},
        {plat::ScancodeEscape, WatchCommand::Stop},
        {plat::ScancodeQ, WatchCommand::Stop},
        {plat::ScancodeZ, WatchCommand::None},
        {plat::ScancodeF2, WatchCommand::None},
    };
    for (const auto& [key, command] : table) {
        EXPECT_EQ(WatchCommandForKey(key), command) << "scancode " << key;
    }
}

// Each case starts from a WatchView of paused, speed, pass shown and last pass, applies one
// command, and checks the pass ApplyWatchCommand returns to seek to (NoSeek when only the pause or
// speed changes) along with the view left behind. Forward and Back move 625 passes and are clamped
// to the run: 900 forward gives 1525, 4900 forward stops at 5000, 900 back gives 275, and 300 back
// stops at 0. Seeks keep the pause and the speed, and the speed doubles or halves only within 1x
// to 8x.
TEST(WatchControls, CommandsMoveTheViewWithinTheRun) {
    struct Case {
        const char* what;
        WatchView before;
        WatchCommand command;
        // The pass the command asks to seek to, or NoSeek.
        int64_t seek;
        bool paused;
        int speed;
    };
    // 625 passes are 10 s of the game's time.
    const std::vector<Case> cases = {
        {"pause", {false, 1, 900, 5000}, WatchCommand::PauseOrPlay, NoSeek, true, 1},
        {"play", {true, 1, 900, 5000}, WatchCommand::PauseOrPlay, NoSeek, false, 1},
        {"play at the end starts again",
         {true, 1, 5000, 5000},
         WatchCommand::PauseOrPlay,
         0,
         false,
         1},
        {"10 s on", {false, 2, 900, 5000}, WatchCommand::Forward, 1525, false, 2},
        {"10 s on, held at the end", {false, 1, 4900, 5000}, WatchCommand::Forward, 5000, false, 1},
        {"10 s back", {true, 1, 900, 5000}, WatchCommand::Back, 275, true, 1},
        {"10 s back, held at the start", {true, 1, 300, 5000}, WatchCommand::Back, 0, true, 1},
        {"the start", {false, 4, 3000, 5000}, WatchCommand::ToStart, 0, false, 4},
        {"the end", {false, 1, 3000, 5000}, WatchCommand::ToEnd, 5000, false, 1},
        {"faster", {false, 2, 10, 5000}, WatchCommand::Faster, NoSeek, false, 4},
        {"no faster than 8x", {false, 8, 10, 5000}, WatchCommand::Faster, NoSeek, false, 8},
        {"slower", {false, 4, 10, 5000}, WatchCommand::Slower, NoSeek, false, 2},
        {"no slower than 1x", {false, 1, 10, 5000}, WatchCommand::Slower, NoSeek, false, 1},
        {"8x chosen", {true, 1, 10, 5000}, WatchCommand::Speed8, NoSeek, true, 8},
        {"1x chosen", {true, 8, 10, 5000}, WatchCommand::Speed1, NoSeek, true, 1},
        {"stop changes nothing", {true, 2, 10, 5000}, WatchCommand::Stop, NoSeek, true, 2},
    };
    // The view is copied so each case starts from its own before state rather than from what the
    // last case left.
    for (const Case& c : cases) {
        WatchView view = c.before;
        EXPECT_EQ(ApplyWatchCommand(c.command, &view), c.seek) << c.what;
        EXPECT_EQ(view.paused, c.paused) << c.what;
        EXPECT_EQ(view.speed, c.speed) << c.what;
    }
}

// WatchPosition gives "position / length, speed", then "paused", or "at its end" in its place once
// the pass shown is the last. At 16 ms a pass, 3750 passes are 60 s, so "1:00". 71345 passes are
// 1141.52 s, which shows as 19:01 because the part second is dropped.
TEST(WatchControls, PositionIsTheGamesOwnTime) {
    // A pass is 16 ms: 71,345 passes are 19:01 (not 19:49, as at 60 passes a second).
    EXPECT_EQ(WatchPosition({false, 2, 3750, 71345}), "1:00 / 19:01, 2x");
    EXPECT_EQ(WatchPosition({true, 1, 0, 71345}), "0:00 / 19:01, 1x, paused");
    // The run is paused here too, yet only "at its end" is shown, so the end takes the place of
    // "paused".
    EXPECT_EQ(WatchPosition({true, 8, 71345, 71345}), "19:01 / 19:01, 8x, at its end");
}

// What the viewer sees at a pass: the game's state and the picture.
struct Seen {
    // A hash of the game's state, so two views match only if the game reached the same state.
    uint64_t state = 0;
    std::vector<uint32_t> picture;
    // The defaulted equality compares both the hash and every pixel.
    bool operator==(const Seen&) const = default;
};

Seen SeenNow() {
    const plat::detail::Image* picture = plat::detail::ImageGet(Loop().surface);
    // With no image on the surface, the picture is an empty vector, so two passes without a
    // picture still compare equal.
    return {GameStateHash(), picture ? picture->pixels : std::vector<uint32_t>{}};
}

struct RecordedRun {
    plat::Replay replay;
    int32_t stage = 1;
    // The sum of the step counts, i.e. the whole length of the run in passes.
    int64_t passes = 0;
};

// A failed parse records a test failure and returns a run with no steps and zero passes; the size
// check in the test then stops it.
RecordedRun StageRun(const std::string& name, int32_t stage) {
    std::ifstream file(std::string(ZQ_REPLAYS_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    base::Result<plat::Replay> parsed = plat::ParseReplay(text.str());
    EXPECT_TRUE(parsed) << name;
    RecordedRun run;
    if (!parsed) return run;
    run.replay = std::move(*parsed);
    run.stage = stage;
    for (const plat::ReplayStep& step : run.replay.steps) run.passes += step.count;
    return run;
}

// Both the plain playback and the watched run are built here, from the same seed, stage and
// replay, so they start alike.
std::unique_ptr<Session> HeadlessSession(const RecordedRun& run) {
    SessionStart start;
    start.seed = run.replay.seed;
    start.stage = run.stage;
    start.backend = plat::Backend::Headless;
    start.replay = &run.replay;
    start.dataFolder = ZQ_GAME_DIR;
    return NewSession(start);
}

// A plain playback, drawn pass by pass: what is seen at each of `passes`.
std::map<int64_t, Seen> PlainPlayback(const RecordedRun& run, const std::vector<int64_t>& passes) {
    std::map<int64_t, Seen> seen;
    const std::unique_ptr<Session> session = HeadlessSession(run);
    const SessionScope playing(*session);
    RunControl control;
    // If the program cannot start, the map stays empty and the later plain.at lookups throw, so
    // the test fails.
    if (!ProgramStart(control)) return seen;
    // passes must not be empty, since max_element would then give the end iterator and the
    // dereference would be invalid.
    const int64_t last = *std::max_element(passes.begin(), passes.end());
    // The run stops at the highest wanted pass or when ProgramPass returns false. The state is
    // taken right after each wanted pass has run, and std::count lets the same pass appear twice,
    // as 2500 does.
    while (Loop().passesRun < last && ProgramPass()) {
        if (std::count(passes.begin(), passes.end(), Loop().passesRun))
            seen[Loop().passesRun] = SeenNow();
    }
    ProgramEnd();
    return seen;
}

TEST(WatchedRun, EverySeekAndFastFrameShowsWhatAPlainPlaybackShows) {
    const RecordedRun run = StageRun("stage-08.txt", 8);
    // More than four snapshot spacings are needed so that the seeks near 2 * SnapshotSpacing + 1,
    // the middle and the end fall on different snapshots.
    ASSERT_GT(run.passes, 4 * SnapshotSpacing);
    const int64_t end = run.passes;
    // Forward and back across snapshots, onto and beside their passes, the start, the end, the
    // pass shown, and the same pass twice; chosen by chance the same each time.
    std::vector<int64_t> seeks = {
        end,     FirstShownPass, 1000, 1001,    999, 2 * SnapshotSpacing + 1,
        end - 1, 2500,           2500, end / 2, 3};
    // A fixed seed gives the same five extra seeks on every run.
    std::mt19937 chooser(28);
    for (int i = 0; i < 5; ++i) {
        seeks.push_back(std::uniform_int_distribution<int64_t>(FirstShownPass, end)(chooser));
    }
    // Every pass the watched run will be checked at must be captured in the plain playback: each
    // seek, the pass 8 on from each (capped at end), and 1500.
    std::vector<int64_t> shown = seeks;
    // After each seek but one at the end, a frame at 8x shows the 8th pass on.
    for (int64_t pass : seeks) shown.push_back(std::min(pass + 8, end));
    shown.push_back(1500);
    const std::map<int64_t, Seen> plain = PlainPlayback(run, shown);

    const std::unique_ptr<Session> session = HeadlessSession(run);
    const SessionScope playing(*session);
    RunControl control;
    ASSERT_TRUE(ProgramStart(control));
    WatchedRun watched{session.get(), end, {}};
    plat::SetPassView(plat::PassView::Unpaced);
    ASSERT_TRUE(PlayWatchedPasses(&watched, 1));
    for (int64_t pass : seeks) {
        SeekWatchedRun(&watched, pass);
        // A seek lands exactly on the pass asked for, both on a snapshot's pass and beside it, and
        // also at the end.
        ASSERT_EQ(WatchedPass(watched), pass);
        EXPECT_TRUE(SeenNow() == plain.at(pass)) << "the seek to pass " << pass;
        const int64_t fast = std::min(pass + 8, end);
        // Playing returns true only when there were passes left to play. From end it returns false
        // and the view stays at end, which matches fast = min(pass + 8, end).
        EXPECT_EQ(PlayWatchedPasses(&watched, 8), pass < end);
        ASSERT_EQ(WatchedPass(watched), fast);
        EXPECT_TRUE(SeenNow() == plain.at(fast)) << "8x from pass " << pass;
    }
    // Played ahead, the run is back where the viewer is, seen the same, with every snapshot.
    SeekWatchedRun(&watched, 1500);
    // Played ahead with a budget of 60000, the shelf fills to the end while the viewer is left at
    // 1500, seeing what the plain playback saw there.
    PlayAheadOfViewer(&watched, 60000);
    EXPECT_EQ(WatchedPass(watched), 1500);
    EXPECT_TRUE(SeenNow() == plain.at(1500)) << "after playing ahead";
    EXPECT_TRUE(ShelfReaches(watched.shelf, end));
    // Integer division: when end is not a whole number of spacings, the part past the last spacing
    // adds no snapshot.
    EXPECT_EQ(watched.shelf.snapshots.size(), static_cast<size_t>(end / SnapshotSpacing + 1));
    plat::SetPassView(plat::PassView::Paced);
    ProgramEnd();
}

}  // namespace
