// The runs and everything the server keeps about them, as queries on a store connection. The
// same schema and SQL serve SQLite and PostgreSQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql_store.h"

namespace scores {

enum class RunStatus { Queued, Verified, Rejected };
const char* RunStatusName(RunStatus status);

struct RunRecord {
    int64_t id = 0;
    std::string name;
    RunStatus status = RunStatus::Queued;
    int64_t score = 0;
    int stage = 0;
    int64_t passes = 0;
    int rules = 0;
    std::string reason;
    int64_t submittedMs = 0;
    std::optional<int64_t> verifiedMs;
    std::optional<std::string> dailyDate;
    // Arrived sooner after its day's seed was first asked for than its passes take at 60 a second.
    bool fasterThanPlay = false;
};

struct NewRun {
    std::string name;
    std::string replay;
    std::string replayHash;
    std::string client;
    int64_t submittedMs = 0;
    std::optional<std::string> dailyDate;
    std::optional<int64_t> gapMs;
};

struct InsertOutcome {
    int64_t id = 0;
    bool alreadyStored = false;
    RunStatus status = RunStatus::Queued;
};

struct ClaimedRun {
    int64_t id = 0;
    std::string replay;
    std::string token;
};

struct Verdict {
    RunStatus status = RunStatus::Rejected;
    int64_t score = 0;
    int stage = 0;
    int64_t passes = 0;
    int rules = 0;
    uint64_t seed = 0;
    std::string reason;
};

struct StoredResult {
    int64_t id = 0;
    std::string replay;
    RunStatus status = RunStatus::Queued;
    int64_t score = 0;
};

class RunsStore {
   public:
    explicit RunsStore(std::unique_ptr<SqlConnection> db);
    // Creates the tables where they are missing.
    void EnsureSchema();

    InsertOutcome Insert(const NewRun& run);
    std::optional<RunRecord> Find(int64_t id);
    std::optional<std::string> Replay(int64_t id);
    // Verified, shown runs of the given rules, best first: score, then the earlier submission.
    std::vector<RunRecord> Board(int rules, int limit, const std::optional<std::string>& day);
    // The run's 1-based place on the all-time board of its rules, in the board's order; none
    // while it is not on that board (queued, rejected or hidden).
    std::optional<int64_t> Rank(int64_t id);

    // The oldest queued run whose lease is free or has lapsed (its worker died), leased to the
    // caller until leaseUntilMs.
    std::optional<ClaimedRun> Claim(int64_t nowMs, int64_t leaseUntilMs, const std::string& token);
    bool RenewLease(int64_t id, const std::string& token, int64_t leaseUntilMs);
    // False when the lease was lost meanwhile: another worker now holds the run.
    bool RecordVerdict(int64_t id, const std::string& token, const Verdict& verdict, int64_t nowMs);

    bool Hide(int64_t id);
    std::vector<StoredResult> DecidedRuns(int rules);
    // How many times each run's verdict was written (one each, when nothing is duplicated).
    std::vector<std::pair<int64_t, int64_t>> VerificationCounts();

    // The first time an address asked for a day's seed; the first call's time is kept.
    int64_t NoteDailySeen(const std::string& client, const std::string& day, int64_t nowMs);
    std::optional<int64_t> DailyFirstSeen(const std::string& client, const std::string& day);
    // The server's secret for daily seeds, made once and shared by every front of the store.
    std::string Secret(const std::string& candidate);

   private:
    std::unique_ptr<SqlConnection> db_;
};

}  // namespace scores
