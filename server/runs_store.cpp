#include "runs_store.h"

#include <chrono>
#include <thread>

namespace scores {
namespace {

constexpr int SchemaAttempts = 5;

const char* const SchemaTail = R"sql(
    name TEXT NOT NULL,
    replay TEXT NOT NULL,
    replay_hash TEXT NOT NULL UNIQUE,
    client TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'queued',
    score BIGINT NOT NULL DEFAULT 0,
    stage INTEGER NOT NULL DEFAULT 0,
    passes BIGINT NOT NULL DEFAULT 0,
    rules INTEGER NOT NULL DEFAULT 0,
    seed BIGINT NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT '',
    submitted_ms BIGINT NOT NULL,
    verified_ms BIGINT,
    daily_date TEXT,
    gap_ms BIGINT,
    faster_than_play INTEGER NOT NULL DEFAULT 0,
    hidden INTEGER NOT NULL DEFAULT 0,
    lease_until_ms BIGINT NOT NULL DEFAULT 0,
    lease_token TEXT,
    verifications INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS runs_queue ON runs (status, id);
CREATE INDEX IF NOT EXISTS runs_board ON runs (status, rules, hidden, score DESC, submitted_ms, id);
CREATE INDEX IF NOT EXISTS runs_daily ON runs (daily_date, status, rules);
CREATE TABLE IF NOT EXISTS daily_first_seen (
    client TEXT NOT NULL,
    day TEXT NOT NULL,
    first_ms BIGINT NOT NULL,
    PRIMARY KEY (client, day)
);
CREATE TABLE IF NOT EXISTS server_secret (
    id INTEGER PRIMARY KEY,
    secret TEXT NOT NULL
);
)sql";

const char* const RecordColumns =
    "id, name, status, score, stage, passes, rules, reason, submitted_ms, verified_ms, daily_date, "
    "faster_than_play";

int64_t Int(const std::optional<std::string>& field) {
    return field ? std::stoll(*field) : 0;
}

RunStatus StatusFromName(const std::string& name) {
    if (name == "verified") return RunStatus::Verified;
    if (name == "rejected") return RunStatus::Rejected;
    return RunStatus::Queued;
}

RunRecord RecordFromRow(const SqlRow& row) {
    RunRecord r;
    r.id = Int(row[0]);
    r.name = row[1].value_or("");
    r.status = StatusFromName(row[2].value_or(""));
    r.score = Int(row[3]);
    r.stage = static_cast<int>(Int(row[4]));
    r.passes = Int(row[5]);
    r.rules = static_cast<int>(Int(row[6]));
    r.reason = row[7].value_or("");
    r.submittedMs = Int(row[8]);
    if (row[9]) r.verifiedMs = Int(row[9]);
    r.dailyDate = row[10];
    r.fasterThanPlay = Int(row[11]) != 0;
    return r;
}

SqlValue OptionalText(const std::optional<std::string>& s) {
    return s ? SqlValue(*s) : SqlValue();
}

}  // namespace

const char* RunStatusName(RunStatus status) {
    switch (status) {
        case RunStatus::Verified:
            return "verified";
        case RunStatus::Rejected:
            return "rejected";
        case RunStatus::Queued:
            break;
    }
    return "queued";
}

RunsStore::RunsStore(std::unique_ptr<SqlConnection> db) : db_(std::move(db)) {}

void RunsStore::EnsureSchema() {
    const std::string id = db_->dialect() == Dialect::Sqlite
                               ? "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               : "id BIGSERIAL PRIMARY KEY,";
    const std::string schema = "CREATE TABLE IF NOT EXISTS runs (" + id + SchemaTail;
    // Fronts and workers starting together on one PostgreSQL can race to create the same table;
    // the loser finds it made on its next try.
    for (int attempt = 1;; ++attempt) {
        try {
            db_->Query(schema);
            return;
        } catch (const StoreError&) {
            if (attempt == SchemaAttempts) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        }
    }
}

InsertOutcome RunsStore::Insert(const NewRun& run) {
    const SqlRows made = db_->Query(
        "INSERT INTO runs (name, replay, replay_hash, client, submitted_ms, daily_date, gap_ms) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (replay_hash) DO NOTHING RETURNING id",
        {run.name, run.replay, run.replayHash, run.client, run.submittedMs,
         OptionalText(run.dailyDate), run.gapMs ? SqlValue(*run.gapMs) : SqlValue()});
    if (!made.empty()) return {Int(made[0][0]), false, RunStatus::Queued};
    const SqlRows stored =
        db_->Query("SELECT id, status FROM runs WHERE replay_hash = $1", {run.replayHash});
    if (stored.empty()) throw StoreError("store: a run vanished while it was stored");
    return {Int(stored[0][0]), true, StatusFromName(stored[0][1].value_or(""))};
}

std::optional<RunRecord> RunsStore::Find(int64_t id) {
    const SqlRows rows =
        db_->Query(std::string("SELECT ") + RecordColumns + " FROM runs WHERE id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return RecordFromRow(rows[0]);
}

std::optional<std::string> RunsStore::Replay(int64_t id) {
    const SqlRows rows = db_->Query("SELECT replay FROM runs WHERE id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return rows[0][0];
}

std::vector<RunRecord> RunsStore::Board(int rules, int limit,
                                        const std::optional<std::string>& day) {
    const std::string where = " FROM runs WHERE status = 'verified' AND hidden = 0 AND rules = $1";
    const std::string order = " ORDER BY score DESC, submitted_ms, id LIMIT $2";
    const SqlRows rows = day ? db_->Query(std::string("SELECT ") + RecordColumns + where +
                                              " AND daily_date = $3" + order,
                                          {int64_t{rules}, int64_t{limit}, *day})
                             : db_->Query(std::string("SELECT ") + RecordColumns + where + order,
                                          {int64_t{rules}, int64_t{limit}});
    std::vector<RunRecord> board;
    for (const SqlRow& row : rows) board.push_back(RecordFromRow(row));
    return board;
}

std::optional<int64_t> RunsStore::Rank(int64_t id) {
    // Counts the shown runs ordered at or before this one (itself included), so a run that is not
    // on the board counts none.
    const SqlRows rows = db_->Query(
        "SELECT COUNT(*) FROM runs r JOIN runs o ON o.rules = r.rules "
        "WHERE r.id = $1 AND r.status = 'verified' AND r.hidden = 0 "
        "AND o.status = 'verified' AND o.hidden = 0 AND (o.score > r.score OR "
        "(o.score = r.score AND (o.submitted_ms < r.submitted_ms OR "
        "(o.submitted_ms = r.submitted_ms AND o.id <= r.id))))",
        {id});
    const int64_t place = rows.empty() ? 0 : Int(rows[0][0]);
    if (place == 0) return std::nullopt;
    return place;
}

std::optional<ClaimedRun> RunsStore::Claim(int64_t nowMs, int64_t leaseUntilMs,
                                           const std::string& token) {
    // PostgreSQL locks the chosen row and lets other claimants pass over it; SQLite's claimant
    // already holds the whole store's write lock.
    const std::string lock = db_->dialect() == Dialect::Postgres ? " FOR UPDATE SKIP LOCKED" : "";
    WriteTransaction transaction(*db_);
    const SqlRows rows = db_->Query(
        "SELECT id, replay FROM runs WHERE status = 'queued' AND lease_until_ms < $1 "
        "ORDER BY id LIMIT 1" +
            lock,
        {nowMs});
    if (rows.empty()) {
        transaction.Commit();
        return std::nullopt;
    }
    ClaimedRun claimed{Int(rows[0][0]), rows[0][1].value_or(""), token};
    db_->Query("UPDATE runs SET lease_until_ms = $1, lease_token = $2 WHERE id = $3",
               {leaseUntilMs, token, claimed.id});
    transaction.Commit();
    return claimed;
}

bool RunsStore::RenewLease(int64_t id, const std::string& token, int64_t leaseUntilMs) {
    return !db_->Query(
                   "UPDATE runs SET lease_until_ms = $1 WHERE id = $2 AND lease_token = $3 "
                   "AND status = 'queued' RETURNING id",
                   {leaseUntilMs, id, token})
                .empty();
}

bool RunsStore::RecordVerdict(int64_t id, const std::string& token, const Verdict& v,
                              int64_t nowMs) {
    // A daily run that arrived sooner than its passes take at 60 a second is marked: the gap in
    // milliseconds times 60 against the passes times 1000.
    return !db_->Query(
                   "UPDATE runs SET status = $3, score = $4, stage = $5, passes = $6, rules = $7, "
                   "seed = $8, reason = $9, verified_ms = $10, lease_token = NULL, "
                   "verifications = verifications + 1, faster_than_play = CASE WHEN gap_ms IS "
                   "NOT NULL AND gap_ms * 60 < CAST($6 AS BIGINT) * 1000 THEN 1 ELSE 0 END "
                   "WHERE id = $1 AND lease_token = $2 AND status = 'queued' RETURNING id",
                   {id, token, std::string(RunStatusName(v.status)), v.score, int64_t{v.stage},
                    v.passes, int64_t{v.rules}, static_cast<int64_t>(v.seed), v.reason, nowMs})
                .empty();
}

bool RunsStore::Hide(int64_t id) {
    return !db_->Query("UPDATE runs SET hidden = 1 WHERE id = $1 RETURNING id", {id}).empty();
}

std::vector<StoredResult> RunsStore::DecidedRuns(int rules) {
    const SqlRows rows = db_->Query(
        "SELECT id, replay, status, score FROM runs WHERE status <> 'queued' AND rules = $1 "
        "ORDER BY id",
        {int64_t{rules}});
    std::vector<StoredResult> runs;
    for (const SqlRow& row : rows) {
        runs.push_back(
            {Int(row[0]), row[1].value_or(""), StatusFromName(row[2].value_or("")), Int(row[3])});
    }
    return runs;
}

std::vector<std::pair<int64_t, int64_t>> RunsStore::VerificationCounts() {
    std::vector<std::pair<int64_t, int64_t>> counts;
    for (const SqlRow& row : db_->Query("SELECT id, verifications FROM runs ORDER BY id")) {
        counts.emplace_back(Int(row[0]), Int(row[1]));
    }
    return counts;
}

int64_t RunsStore::NoteDailySeen(const std::string& client, const std::string& day, int64_t nowMs) {
    db_->Query(
        "INSERT INTO daily_first_seen (client, day, first_ms) VALUES ($1, $2, $3) "
        "ON CONFLICT (client, day) DO NOTHING",
        {client, day, nowMs});
    return DailyFirstSeen(client, day).value_or(nowMs);
}

std::optional<int64_t> RunsStore::DailyFirstSeen(const std::string& client,
                                                 const std::string& day) {
    const SqlRows rows = db_->Query(
        "SELECT first_ms FROM daily_first_seen WHERE client = $1 AND day = $2", {client, day});
    if (rows.empty()) return std::nullopt;
    return Int(rows[0][0]);
}

std::string RunsStore::Secret(const std::string& candidate) {
    db_->Query("INSERT INTO server_secret (id, secret) VALUES (1, $1) ON CONFLICT (id) DO NOTHING",
               {candidate});
    const SqlRows rows = db_->Query("SELECT secret FROM server_secret WHERE id = 1");
    if (rows.empty() || !rows[0][0]) throw StoreError("store: the server's secret is missing");
    return *rows[0][0];
}

}  // namespace scores
