// The queue on the embedded store: a claim leases one run, a lapsed lease lets another worker
// claim it, and only the holder of the current lease records the verdict.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "runs_store.h"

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
    int64_t Submit(const std::string& replay) {
        return store_->Insert({"n", replay, replay, "127.0.0.1", 1, {}, {}}).id;
    }

    std::filesystem::path path_;
    std::unique_ptr<scores::RunsStore> store_;
};

TEST_F(Queue, ClaimsInOrderAndNeverTwiceWhileLeased) {
    const int64_t first = Submit("one");
    const int64_t second = Submit("two");
    EXPECT_EQ(store_->Insert({"n", "one", "one", "x", 2, {}, {}}).id, first) << "same replay";
    const auto a = store_->Claim(100, 1100, "a");
    const auto b = store_->Claim(100, 1100, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, first);
    EXPECT_EQ(b->id, second);
    EXPECT_FALSE(store_->Claim(200, 1200, "c")) << "both are leased";
}

TEST_F(Queue, ALapsedLeaseIsClaimedAgainAndOnlyTheNewHolderRecords) {
    const int64_t id = Submit("one");
    ASSERT_TRUE(store_->Claim(100, 1100, "dead worker"));
    EXPECT_FALSE(store_->Claim(1000, 2000, "b")) << "still leased";
    const auto again = store_->Claim(1200, 2200, "b");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, id);
    scores::Verdict verdict;
    verdict.status = scores::RunStatus::Verified;
    verdict.score = 500;
    EXPECT_FALSE(store_->RecordVerdict(id, "dead worker", verdict, 1300));
    EXPECT_TRUE(store_->RecordVerdict(id, "b", verdict, 1300));
    EXPECT_FALSE(store_->RecordVerdict(id, "b", verdict, 1400)) << "a verdict is written once";
    EXPECT_FALSE(store_->Claim(5000, 6000, "c")) << "a decided run is not claimed";
    const auto counts = store_->VerificationCounts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].second, 1);
    EXPECT_EQ(store_->Find(id)->score, 500);
}

TEST_F(Queue, RenewedLeaseKeepsTheRun) {
    Submit("one");
    const auto held = store_->Claim(100, 1100, "a");
    ASSERT_TRUE(held);
    EXPECT_TRUE(store_->RenewLease(held->id, "a", 5000));
    EXPECT_FALSE(store_->Claim(2000, 3000, "b"));
    EXPECT_FALSE(store_->RenewLease(held->id, "b", 9000)) << "only the holder renews";
}

}  // namespace
