// The queue on the embedded store: a claim leases one run, a lapsed lease is the machine's fault
// and lets another worker claim it after the back-off, and only the holder of the current lease
// records the verdict; client keys take turns, the machine's faults put a run back with a back-off,
// and a run belongs to its first sender.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "core/frame_loop.h"
#include "runs_store.h"
#include "worker.h"

namespace {

class Queue : public ::testing::Test {
   protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("zq-queue-" + std::to_string(getpid()) + ".db");
        store_ =
            std::make_unique<scores::RunsStore>(scores::OpenConnection("sqlite:" + path_.string()));
        store_->EnsureSchema();
    }
    void TearDown() override {
        store_.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path_.string() + suffix);
    }
    scores::InsertOutcome Send(const std::string& replay, const std::string& name = "n",
                               const std::string& key = "127.0.0.1",
                               const scores::QueueCaps& caps = {}) {
        // The replay text stands for its hash and its identity here.
        return store_->Insert({name, replay, replay, replay, key, key, 1, {}, {}}, caps);
    }
    int64_t Submit(const std::string& replay, const std::string& key = "127.0.0.1") {
        return Send(replay, "n", key).id;
    }
    static scores::Verdict Verified(int64_t score) {
        scores::Verdict v;
        v.status = scores::RunStatus::Verified;
        v.score = score;
        v.rules = 1;
        return v;
    }

    std::filesystem::path path_;
    std::unique_ptr<scores::RunsStore> store_;
};

TEST_F(Queue, ClaimsInOrderAndNeverTwiceWhileLeased) {
    const int64_t first = Submit("one");
    const int64_t second = Submit("two");
    EXPECT_EQ(Send("one").id, first) << "same replay";
    const auto a = store_->Claim(100, 1100, "a");
    const auto b = store_->Claim(100, 1100, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, first);
    EXPECT_EQ(b->id, second);
    EXPECT_FALSE(store_->Claim(200, 1200, "c")) << "both are leased";
}

TEST_F(Queue, ALapsedLeaseIsAFaultThenClaimedAgainAndOnlyTheNewHolderRecords) {
    const int64_t id = Submit("one");
    ASSERT_TRUE(store_->Claim(100, 1100, "dead worker"));
    EXPECT_FALSE(store_->Claim(1000, 2000, "b")) << "still leased";
    // The worker died with the run: the lapse is the machine's fault, with its back-off.
    EXPECT_FALSE(store_->Claim(1200, 2200, "b")) << "backing off after the lapse";
    const auto record = store_->Find(id);
    EXPECT_EQ(record->status, scores::RunStatus::Queued);
    EXPECT_NE(record->reason.find("lease lapsed"), std::string::npos) << record->reason;
    EXPECT_FALSE(store_->Claim(1200 + scores::FaultBackOffMs(1) - 1, 9000, "b"));
    const auto again = store_->Claim(1200 + scores::FaultBackOffMs(1), 1'000'000, "b");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, id);
    EXPECT_EQ(again->faults, 1);
    const scores::Verdict verdict = Verified(500);
    EXPECT_FALSE(store_->RecordVerdict(id, "dead worker", verdict, "j", 1300));
    EXPECT_TRUE(store_->RecordVerdict(id, "b", verdict, "j", 1300));
    EXPECT_FALSE(store_->RecordVerdict(id, "b", verdict, "j", 1400)) << "a verdict is written once";
    EXPECT_FALSE(store_->Claim(5000, 6000, "c")) << "a decided run is not claimed";
    const auto counts = store_->VerificationCounts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].second, 1);
    EXPECT_EQ(store_->Find(id)->score, 500);
}

// A daily run is marked when it arrived sooner after the day's seed than its passes take to play
// at the game's 16 ms a pass; one that took exactly that long, or longer, is not.
TEST_F(Queue, ADailyRunSentSoonerThanItsPassesPlayIsMarked) {
    constexpr int64_t Passes = 71'345;  // 19:01 of play
    const struct {
        std::optional<int64_t> gapMs;
        bool marked;
    } cases[] = {
        {Passes * FrameMilliseconds - 1, true},
        {Passes * FrameMilliseconds, false},
        // An honest run sent at once after its end: sooner than its passes at 60 a second.
        {Passes * FrameMilliseconds + Passes / 2, false},
        {std::nullopt, false},  // not a daily run
    };
    for (const auto& c : cases) {
        const std::string replay = "run " + std::to_string(c.gapMs.value_or(-1));
        const int64_t id = store_
                               ->Insert({"n", replay, replay, replay, "k", "k", 1,
                                         std::string("2026-12-15"), c.gapMs},
                                        {})
                               .id;
        const auto claimed = store_->Claim(100, 1100, "a");
        ASSERT_TRUE(claimed && claimed->id == id);
        scores::Verdict verdict = Verified(10);
        verdict.passes = Passes;
        ASSERT_TRUE(store_->RecordVerdict(id, "a", verdict, replay, 200));
        EXPECT_EQ(store_->Find(id)->fasterThanPlay, c.marked) << replay;
    }
}

TEST_F(Queue, RenewedLeaseKeepsTheRun) {
    Submit("one");
    const auto held = store_->Claim(100, 1100, "a");
    ASSERT_TRUE(held);
    EXPECT_TRUE(store_->RenewLease(held->id, "a", 5000));
    EXPECT_FALSE(store_->Claim(2000, 3000, "b"));
    EXPECT_FALSE(store_->RenewLease(held->id, "b", 9000)) << "only the holder renews";
}

TEST_F(Queue, ARunBelongsToItsFirstSender) {
    const auto first = Send("run", "first");
    EXPECT_EQ(first.result, scores::InsertResult::Stored);
    const auto again = Send("run", "first", "192.0.2.9");
    EXPECT_EQ(again.result, scores::InsertResult::AlreadyStored);
    EXPECT_EQ(again.id, first.id);
    const auto copy = Send("run", "copier", "192.0.2.9");
    EXPECT_EQ(copy.result, scores::InsertResult::TakenByAnother);
    EXPECT_EQ(copy.id, first.id) << "the refusal names the first sender's run";
}

TEST_F(Queue, ACopyFoundWhenJudgedLeavesTheBoardToTheFirst) {
    const int64_t first = Submit("first");
    const int64_t copy = Submit("copy with a step after the end");
    const int64_t other = Submit("another run");
    // The copy happens to be judged first; the first sender's run then takes the board back.
    const auto a = store_->Claim(100, 1100, "a");
    const auto b = store_->Claim(100, 1100, "b");
    const auto c = store_->Claim(100, 1100, "c");
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(store_->RecordVerdict(copy, "b", Verified(900), "same judged input", 200));
    EXPECT_TRUE(store_->RecordVerdict(first, "a", Verified(900), "same judged input", 300));
    EXPECT_TRUE(store_->RecordVerdict(other, "c", Verified(100), "other judged input", 300));
    EXPECT_EQ(store_->Find(first)->status, scores::RunStatus::Verified);
    const auto later = store_->Find(copy);
    EXPECT_EQ(later->status, scores::RunStatus::Rejected);
    EXPECT_EQ(later->reason, "the same run as run " + std::to_string(first) + ", sent earlier");
    EXPECT_EQ(*store_->Replay(copy), "") << "a rejected run keeps no body";
    const auto board = store_->Board(1, 10, std::nullopt);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].id, first);
    EXPECT_EQ(store_->Rank(first), 1);
    EXPECT_EQ(store_->Rank(other), 2);
    EXPECT_EQ(store_->Rank(copy), std::nullopt);
    // The judged input alone, sent afterwards, is the same run.
    const auto cut = Send("same judged input", "copier", "192.0.2.7");
    EXPECT_EQ(cut.result, scores::InsertResult::TakenByAnother);
    EXPECT_EQ(cut.id, first);
}

TEST_F(Queue, ClientKeysTakeTurns) {
    // A flood of five from one key, then one run from each of two others.
    std::vector<int64_t> flood;
    for (int i = 0; i < 5; ++i) flood.push_back(Submit("flood " + std::to_string(i), "flooder"));
    const int64_t honest = Submit("honest", "2001:db8::/64");
    const int64_t late = Submit("late", "192.0.2.1");
    std::vector<int64_t> order;
    for (int i = 0; i < 7; ++i) {
        const auto claimed = store_->Claim(100 + i, 100'000, "w" + std::to_string(i));
        ASSERT_TRUE(claimed);
        order.push_back(claimed->id);
    }
    EXPECT_EQ(order, (std::vector<int64_t>{flood[0], honest, late, flood[1], flood[2], flood[3],
                                           flood[4]}));
}

TEST_F(Queue, CapsPerClientAndInAll) {
    const scores::QueueCaps caps{2, 3};
    EXPECT_EQ(Send("a1", "n", "a", caps).result, scores::InsertResult::Stored);
    EXPECT_EQ(Send("a2", "n", "a", caps).result, scores::InsertResult::Stored);
    EXPECT_EQ(Send("a3", "n", "a", caps).result, scores::InsertResult::ClientQueueFull);
    EXPECT_EQ(Send("b1", "n", "b", caps).result, scores::InsertResult::Stored);
    EXPECT_EQ(Send("c1", "n", "c", caps).result, scores::InsertResult::QueueFull);
    // A played run leaves room.
    const auto claimed = store_->Claim(100, 1100, "w");
    ASSERT_TRUE(claimed);
    ASSERT_TRUE(store_->RecordVerdict(claimed->id, "w", Verified(1), "j", 200));
    EXPECT_EQ(Send("c1", "n", "c", caps).result, scores::InsertResult::Stored);
}

TEST_F(Queue, MachineFaultsPutTheRunBackAndNeverRejectIt) {
    const int64_t id = Submit("one");
    for (int fault = 1; fault <= 3; ++fault) {
        const int64_t now = fault * 10'000;
        const auto claimed = store_->Claim(now, now + 1000, "w");
        ASSERT_TRUE(claimed) << fault;
        EXPECT_EQ(claimed->faults, fault - 1);
        ASSERT_TRUE(store_->RecordFault(id, "w", "killed from outside", now + 5000, 3));
        if (fault < 3) {
            EXPECT_EQ(store_->Find(id)->status, scores::RunStatus::Queued);
            EXPECT_FALSE(store_->Claim(now + 4999, now + 6000, "x")) << "backing off";
        }
    }
    EXPECT_EQ(store_->Find(id)->status, scores::RunStatus::Unjudged);
    EXPECT_FALSE(store_->Claim(1'000'000, 1'001'000, "x")) << "unjudged waits for an operator";
    EXPECT_EQ(store_->RequeueUnjudged(), 1);
    const auto again = store_->Claim(1'000'000, 1'001'000, "x");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->faults, 0);
    EXPECT_EQ(scores::FaultBackOffMs(1), 5000);
    EXPECT_EQ(scores::FaultBackOffMs(2), 10'000);
    EXPECT_EQ(scores::FaultBackOffMs(50), 600'000);
}

TEST_F(Queue, ARunWhoseWorkersKeepDyingEndsUnjudged) {
    // A run that crashes every worker that plays it: each lapse counts, and after faultsMax of
    // them it waits for an operator instead of ending workers for ever.
    const int64_t id = Submit("poison");
    int64_t now = 100;
    for (int lapse = 1; lapse <= 3; ++lapse) {
        const auto claimed = store_->Claim(now, now + 1000, "w" + std::to_string(lapse), 3);
        ASSERT_TRUE(claimed) << lapse;
        EXPECT_EQ(claimed->faults, lapse - 1);
        now += 1001;
        EXPECT_FALSE(store_->Claim(now, now + 1000, "x", 3)) << "the lapse is counted first";
        now += scores::FaultBackOffMs(lapse);
    }
    EXPECT_EQ(store_->Find(id)->status, scores::RunStatus::Unjudged);
    EXPECT_FALSE(store_->Claim(now + 1'000'000, now + 1'001'000, "x", 3));
}

TEST(IdleBackOff, GrowsWhileIdleAndResetsWhenARunArrives) {
    scores::IdleBackOff idle;
    std::vector<int64_t> pauses;
    for (int i = 0; i < 7; ++i) pauses.push_back(idle.Next());
    EXPECT_EQ(pauses, (std::vector<int64_t>{100, 200, 400, 800, 1600, 2000, 2000}));
    idle.Reset();
    EXPECT_EQ(idle.Next(), 100);
}

TEST(RunIdText, RefusesAnythingButAnIdInRange) {
    EXPECT_EQ(scores::ParseRunId("1"), 1);
    EXPECT_EQ(scores::ParseRunId("9223372036854775807"), INT64_MAX);
    for (const char* bad :
         {"", "0", "-1", "+1", "1x", " 1", "9223372036854775808", "99999999999999999999"}) {
        EXPECT_EQ(scores::ParseRunId(bad), std::nullopt) << bad;
    }
}

TEST_F(Queue, TheStoreIsItsOwnersAlone) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(stat((path_.string() + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
}

TEST_F(Queue, RanksFollowTheBoardThroughVerdictsHidesAndTies) {
    // Scores with ties, some runs hidden: each shown run's rank is its place on the board.
    const int64_t scores[] = {500, 900, 500, 100, 900, 500, 700, 500};
    std::vector<int64_t> ids;
    for (size_t i = 0; i < std::size(scores); ++i) {
        ids.push_back(Submit("run " + std::to_string(i)));
        const auto claimed = store_->Claim(100 + static_cast<int64_t>(i), 100'000, "w");
        ASSERT_TRUE(claimed && claimed->id == ids.back());
        ASSERT_TRUE(store_->RecordVerdict(ids.back(), "w", Verified(scores[i]),
                                          "judged " + std::to_string(i), 200));
    }
    ASSERT_TRUE(store_->Hide(ids[1]));
    ASSERT_TRUE(store_->Hide(ids[5]));
    const auto board = store_->Board(1, 100, std::nullopt);
    ASSERT_EQ(board.size(), 6u);
    for (size_t place = 0; place < board.size(); ++place) {
        EXPECT_EQ(store_->Rank(board[place].id), static_cast<int64_t>(place) + 1)
            << "run " << board[place].id;
    }
    EXPECT_EQ(store_->Rank(ids[1]), std::nullopt) << "hidden";
}

TEST_F(Queue, AnEmptyQueueIsSeenWithoutTheWriteLock) {
    // Another process holds the store's write lock (a submission being written); an idle worker
    // looking at the empty queue is not held up by it, nor does it hold anyone up.
    auto other = scores::OpenConnection("sqlite:" + path_.string());
    scores::WriteTransaction writing(*other);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(store_->Claim(100, 1100, "idle"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
