// Many games in one process: each recorded run, played as a session of its own, gives the hash
// trace it was recorded with, alone, as eight sessions side by side on threads, and played on from
// snapshots taken at chosen passes. The threads test is also run under ThreadSanitizer (make
// test-threads), where two sessions sharing anything unguarded fail it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/replay.h"
#include "compositor/draw_record.h"
#include "core/frame_loop.h"
#include "flow/game_state_hash.h"
#include "flow/session.h"
#include "flow/session_snapshot.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A recorded run and what it must give: the digest at each of its checkpoints.
struct RecordedRun {
    std::string name;
    plat::Replay replay;
    int32_t stage = 1;
    int64_t passes = 0;
    std::map<int64_t, std::string> checkpoints;
};

std::vector<RecordedRun> RecordedRuns() {
    std::vector<RecordedRun> runs;
    for (const auto& entry : fs::directory_iterator(ZQ_REPLAYS_DIR)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = ".expect.json";
        if (file.size() <= suffix.size() || !file.ends_with(suffix)) continue;
        std::ifstream in(entry.path());
        const json expect = json::parse(in, nullptr, false);
        RecordedRun run;
        run.name = file.substr(0, file.size() - suffix.size());
        const json& arguments = expect.at("arguments");
        // The recorded runs take no option but the stage they begin at.
        if (arguments.size() == 2 && arguments[0] == "--stage") {
            run.stage = std::stoi(arguments[1].get<std::string>());
        } else if (!arguments.empty()) {
            ADD_FAILURE() << run.name << ": an argument this test does not play: " << arguments;
        }
        run.passes = expect.at("passes").get<int64_t>();
        for (const auto& line : expect.at("hashes")) {
            std::istringstream fields(line.get<std::string>());
            int64_t pass = 0;
            std::string digest;
            if (fields >> pass >> digest) run.checkpoints[pass] = digest;
        }
        std::ifstream replayFile(fs::path(ZQ_REPLAYS_DIR) / expect.at("replay").get<std::string>());
        std::stringstream text;
        text << replayFile.rdbuf();
        base::Result<plat::Replay> parsed = plat::ParseReplay(text.str());
        if (!parsed) {
            ADD_FAILURE() << run.name << ": " << parsed.error();
            continue;
        }
        run.replay = std::move(*parsed);
        runs.push_back(std::move(run));
    }
    std::sort(runs.begin(), runs.end(),
              [](const RecordedRun& a, const RecordedRun& b) { return a.name < b.name; });
    return runs;
}

std::unique_ptr<Session> StartRun(const RecordedRun& run,
                                  plat::Backend backend = plat::Backend::RulesOnly) {
    SessionStart start;
    start.backend = backend;
    start.seed = run.replay.seed;
    start.stage = run.stage;
    start.replay = &run.replay;
    start.dataFolder = ZQ_GAME_DIR;
    if (run.replay.hasStartingSave) {
        start.startingSave = StartingSave{run.replay.startFurthestStage, run.replay.startHiscore};
    }
    return NewSession(start);
}

// The digest after each pass from `from` on, until the run's last pass.
using Trace = std::map<int64_t, uint64_t>;

void PlayOn(const RecordedRun& run, Trace* trace) {
    while (Loop().passesRun < run.passes && ProgramPass()) {
        (*trace)[Loop().passesRun] = GameStateHash();
    }
}

// The first checkpoint whose digest differs, or "" when all agree.
std::string FirstDifference(const RecordedRun& run, const Trace& trace) {
    for (const auto& [pass, digest] : run.checkpoints) {
        const auto found = trace.find(pass);
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      found == trace.end() ? 0ull : static_cast<unsigned long long>(found->second));
        if (found == trace.end() || digest != hex) {
            return run.name + " differs at pass " + std::to_string(pass);
        }
    }
    return "";
}

// The run played alone in a session of its own, on this thread.
Trace PlayAlone(const RecordedRun& run) {
    const std::unique_ptr<Session> session = StartRun(run);
    const SessionScope playing(*session);
    RunControl control;
    Trace trace;
    if (!ProgramStart(control)) return trace;
    PlayOn(run, &trace);
    ProgramEnd();
    return trace;
}

TEST(Sessions, EveryRecordedRunIsItsRecordingAlone) {
    const std::vector<RecordedRun> runs = RecordedRuns();
    ASSERT_EQ(runs.size(), 17u);
    for (const RecordedRun& run : runs) EXPECT_EQ(FirstDifference(run, PlayAlone(run)), "");
}

// A game of the rules alone skips its drawing instead of drawing into nothing: it makes no drawing
// call at all, from the title through play, clears, the ending and back, and still gives every
// recorded trace. The same run with a picture shows the recorder sees this game's drawing.
TEST(Sessions, TheRulesAloneMakeNoDrawingCallAndGiveEveryRecording) {
    const std::vector<RecordedRun> runs = RecordedRuns();
    ASSERT_FALSE(runs.empty());
    plat::DrawRecorder recorder;
    plat::SetDrawRecorder(&recorder);
    for (const RecordedRun& run : runs) {
        EXPECT_EQ(FirstDifference(run, PlayAlone(run)), "");
        EXPECT_EQ(recorder.calls.size(), 0u) << run.name << " drew in a rules-only session";
        recorder.calls.clear();
    }
    {
        const std::unique_ptr<Session> drawn = StartRun(runs[0], plat::Backend::Headless);
        const SessionScope playing(*drawn);
        RunControl control;
        control.maxPasses = 600;
        ASSERT_TRUE(ProgramStart(control));
        while (ProgramPass()) {
        }
        ProgramEnd();
    }
    plat::SetDrawRecorder(nullptr);
    // Every pass clears and shows its frame; the title, the stage and its actors are drawn on top.
    EXPECT_GT(recorder.calls.size(), 2u * 600u) << runs[0].name << " drawn";
}

TEST(Sessions, EightSessionsSideBySideOnThreadsAreEachTheirRecording) {
    const std::vector<RecordedRun> runs = RecordedRuns();
    ASSERT_FALSE(runs.empty());
    // Each thread takes the next run until none is left: the long runs and the short ones are
    // played at the same time on eight threads.
    std::atomic<size_t> next{0};
    std::vector<std::string> differences(runs.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (size_t i = next++; i < runs.size(); i = next++) {
                differences[i] = FirstDifference(runs[i], PlayAlone(runs[i]));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& difference : differences) EXPECT_EQ(difference, "");
}

TEST(Sessions, TwoSessionsTakingTurnsOnOneThreadAreEachTheirRecording) {
    // A ghost's way: two games on one thread, one pass of each in turn.
    const std::vector<RecordedRun> runs = RecordedRuns();
    ASSERT_GE(runs.size(), 2u);
    const RecordedRun& a = runs[0];
    const RecordedRun& b = runs[1];
    std::unique_ptr<Session> sa = StartRun(a), sb = StartRun(b);
    RunControl control;
    Trace ta, tb;
    UseSession(sa.get());
    ASSERT_TRUE(ProgramStart(control));
    UseSession(sb.get());
    ASSERT_TRUE(ProgramStart(control));
    for (bool playing = true; playing;) {
        playing = false;
        UseSession(sa.get());
        if (Loop().passesRun < a.passes && ProgramPass()) {
            ta[Loop().passesRun] = GameStateHash();
            playing = true;
        }
        UseSession(sb.get());
        if (Loop().passesRun < b.passes && ProgramPass()) {
            tb[Loop().passesRun] = GameStateHash();
            playing = true;
        }
    }
    EndSession(*sa);
    EndSession(*sb);
    UseSession(nullptr);
    EXPECT_EQ(FirstDifference(a, ta), "");
    EXPECT_EQ(FirstDifference(b, tb), "");
}

TEST(Sessions, ASnapshotPlayedOnGivesTheTraceTheSessionGaveFromThere) {
    std::mt19937 chooser(27);  // the passes are chosen by chance, the same each time
    size_t largest = 0;
    for (const RecordedRun& run : RecordedRuns()) {
        const std::unique_ptr<Session> session = StartRun(run);
        const SessionScope playing(*session);
        RunControl control;
        ASSERT_TRUE(ProgramStart(control));
        std::vector<int64_t> at;
        for (int i = 0; i < 3; ++i) {
            at.push_back(std::uniform_int_distribution<int64_t>(1, run.passes - 1)(chooser));
        }
        std::sort(at.begin(), at.end());
        // Played once from the start, with a snapshot at each chosen pass.
        Trace first;
        std::vector<SessionSnapshot> snapshots;
        for (int64_t pass : at) {
            while (Loop().passesRun < pass && ProgramPass()) {
                first[Loop().passesRun] = GameStateHash();
            }
            base::Result<SessionSnapshot> snapshot = TakeSnapshot(*session);
            ASSERT_TRUE(snapshot) << snapshot.error();
            largest = std::max(largest, SnapshotBytes(*snapshot));
            snapshots.push_back(std::move(*snapshot));
        }
        PlayOn(run, &first);
        ASSERT_EQ(FirstDifference(run, first), "");
        // Then from each snapshot, latest first (a seek backwards), to the end again.
        for (size_t i = snapshots.size(); i-- > 0;) {
            ASSERT_TRUE(RestoreSnapshot(*session, snapshots[i]));
            ASSERT_EQ(Loop().passesRun, at[i]);
            Trace again;
            PlayOn(run, &again);
            for (const auto& [pass, digest] : again) {
                ASSERT_EQ(digest, first[pass]) << run.name << " from the snapshot at pass " << at[i]
                                               << " differs at pass " << pass;
            }
            EXPECT_EQ(again.rbegin()->first, run.passes) << run.name;
        }
        ProgramEnd();
    }
    std::printf("the largest snapshot: %zu bytes\n", largest);
}

TEST(Sessions, ASnapshotGoesBackOnlyIntoItsOwnRunningSession) {
    const std::vector<RecordedRun> runs = RecordedRuns();
    ASSERT_FALSE(runs.empty());
    const std::unique_ptr<Session> one = StartRun(runs[0]), other = StartRun(runs[0]);
    RunControl control;
    UseSession(one.get());
    EXPECT_FALSE(TakeSnapshot(*one)) << "a session not started";
    ASSERT_TRUE(ProgramStart(control));
    EXPECT_FALSE(TakeSnapshot(*one)) << "before the first pass";
    ASSERT_TRUE(ProgramPass());
    base::Result<SessionSnapshot> snapshot = TakeSnapshot(*one);
    ASSERT_TRUE(snapshot);
    UseSession(other.get());
    ASSERT_TRUE(ProgramStart(control));
    EXPECT_FALSE(RestoreSnapshot(*other, *snapshot)) << "another session";
    EndSession(*other);
    EndSession(*one);
    EXPECT_FALSE(RestoreSnapshot(*one, *snapshot)) << "a session that has ended";
    UseSession(nullptr);
}

}  // namespace
