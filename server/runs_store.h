// The runs and everything the server keeps about them, as queries on a store connection. The
// same schema and SQL serve SQLite and PostgreSQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql_store.h"

namespace scores {

// Unjudged: the machine failed the run several times (its child killed from outside, no process
// to play it in); it is "not judged yet", never rejected, and an operator can queue it again.
enum class RunStatus { Queued, Verified, Rejected, Unjudged };
const char* RunStatusName(RunStatus status);

// A run's id as someone wrote it (in a URL, on the command line): decimal digits only, from 1 to
// the largest id a store can hold; none for anything else, a number out of range included.
std::optional<int64_t> ParseRunId(std::string_view text);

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
    // Arrived sooner after its day's seed was first asked for than its passes take to play.
    bool fasterThanPlay = false;
    bool hidden = false;
};

struct NewRun {
    std::string name;
    std::string replay;
    std::string replayHash;
    // The digest of the normalised input (run_identity.h): a copy has the same one.
    std::string identity;
    std::string client;
    // The client's key for per-client limits (client_key.h).
    std::string clientKey;
    int64_t submittedMs = 0;
    std::optional<std::string> dailyDate;
    std::optional<int64_t> gapMs;
};

// How many runs may wait to be played: per client key, and in all. A flood fills its own share
// and is told to come back; it never fills the queue for everyone.
struct QueueCaps {
    int64_t perClient = 25;
    int64_t total = 2000;
};

enum class InsertResult {
    Stored,
    // The same run was stored before under the same name: its id is given again.
    AlreadyStored,
    // The same run belongs to another name: the id is the first sender's.
    TakenByAnother,
    ClientQueueFull,
    QueueFull,
};

struct InsertOutcome {
    InsertResult result = InsertResult::Stored;
    int64_t id = 0;
    RunStatus status = RunStatus::Queued;
};

struct ClaimedRun {
    int64_t id = 0;
    std::string replay;
    std::string token;
    int faults = 0;
};

struct Verdict {
    RunStatus status = RunStatus::Rejected;
    int64_t score = 0;
    int stage = 0;
    int64_t passes = 0;
    int rules = 0;
    uint64_t seed = 0;
    std::string reason;
    // The passes played up to the judged game's end; with the replay, the run's judged identity.
    int64_t played = 0;
};

struct StoredResult {
    int64_t id = 0;
    std::string replay;
    RunStatus status = RunStatus::Queued;
    int64_t score = 0;
};

// After this many of the machine's faults, a run is "not judged yet" (unjudged) until an
// operator queues it again (`zq-scores requeue`).
constexpr int FaultsMaxDefault = 5;

// How long a run the machine failed `faults` times waits before it is played again: 5 s,
// doubling, at most 10 minutes.
int64_t FaultBackOffMs(int faults);

// The schema version this program makes and reads; a store made by an earlier release is brought
// to it step by step (store_schema.cpp), a store from a later one is refused.
constexpr int SchemaVersion = 3;

// Brings the store to SchemaVersion; throws StoreError with a one-line reason.
void MigrateStore(SqlConnection& db);

class RunsStore {
   public:
    explicit RunsStore(std::unique_ptr<SqlConnection> db);
    // Creates the tables where they are missing and brings a store made by an earlier release to
    // this schema version (store_schema.cpp).
    void EnsureSchema();
    // This store's connection writes only what a worker can write again (leases, verdicts,
    // faults), so its commits need not wait for the disk (see SqlConnection::WritesCanBeRedone).
    void WritesCanBeRedone();

    // Stores a new run unless its identity is taken or the queue is full for its client or all.
    InsertOutcome Insert(const NewRun& run, const QueueCaps& caps);
    std::optional<RunRecord> Find(int64_t id);
    // The replay's bytes as sent; empty when the run is kept without them (rejected).
    std::optional<std::string> Replay(int64_t id);
    // Verified, shown runs of the given rules, best first: score, then the earlier submission.
    std::vector<RunRecord> Board(int rules, int limit, const std::optional<std::string>& day);
    // The run's 1-based place on the all-time board of its rules, in the board's order; none
    // while it is not on that board (queued, rejected or hidden).
    std::optional<int64_t> Rank(int64_t id);
    // The same for a run already read (Find), without reading it again.
    std::optional<int64_t> Rank(const RunRecord& run);

    // A queued run whose lease is free and whose back-off has passed, leased to the caller until
    // leaseUntilMs. A lapsed lease (its worker died or was killed while playing it) is the
    // machine's fault, counted as RecordFault counts one: the run waits out its back-off and,
    // after faultsMax faults, is unjudged, so a run that crashes every worker ends up waiting for
    // an operator instead of ending workers forever. Client keys take turns: the run is the
    // oldest of the key served least recently, so a flood from one key delays another key's run
    // by one run at most. An empty queue is seen with a read, without taking a write lock.
    std::optional<ClaimedRun> Claim(int64_t nowMs, int64_t leaseUntilMs, const std::string& token,
                                    int faultsMax = FaultsMaxDefault);
    bool RenewLease(int64_t id, const std::string& token, int64_t leaseUntilMs);
    // Records the rules' verdict. A verified run whose judged identity an earlier verified run
    // holds is rejected, naming that run; a rejected run's replay is not kept. False when the
    // lease was lost meanwhile: another worker now holds the run.
    bool RecordVerdict(int64_t id, const std::string& token, const Verdict& verdict,
                       const std::string& judgedIdentity, int64_t nowMs);
    // The machine, not the run, failed: the run waits until notBeforeMs and is played again;
    // after faultsMax faults it is unjudged. False when the lease was lost meanwhile.
    bool RecordFault(int64_t id, const std::string& token, const std::string& reason,
                     int64_t notBeforeMs, int faultsMax);
    // Queues every unjudged run again; returns how many.
    int64_t RequeueUnjudged();

    bool Hide(int64_t id);
    // Every verified or rejected run whose replay is kept, whatever its rules.
    std::vector<StoredResult> DecidedRuns();
    // How many times each run's verdict was written (one each, when nothing is duplicated).
    std::vector<std::pair<int64_t, int64_t>> VerificationCounts();

    // A read and a write on the store (a one-row heartbeat), and room on its disk for roomBytes
    // more; throws StoreError saying which failed. (SQLite's write-ahead log reuses its own space,
    // so a small write can pass on a full disk where a submission would fail.)
    void CheckHealth(int64_t nowMs, int64_t roomBytes);
    // The server's secret for daily seeds, made once and shared by every front of the store.
    std::string Secret(const std::string& candidate);

   private:
    std::unique_ptr<SqlConnection> db_;
};

}  // namespace scores
