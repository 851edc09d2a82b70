/*
 * Turns each operation on runs into SQL on one connection, in a form that runs on SQLite and on
 * PostgreSQL, and reads rows back into records by the column order of RecordColumns. A run enters
 * as queued through Insert, which turns away copies and full queues inside one write transaction.
 * Claim then leases it to a worker under a token. RenewLease, RecordVerdict and RecordFault change
 * the run only while that token still holds it and it is still queued, so a worker whose lease
 * lapsed and was taken over writes nothing. Lapsed leases and faults send the run back with a
 * growing wait until it is unjudged.
 */
#include "runs_store.h"

#include <algorithm>
#include <charconv>

#include "core/frame_loop.h"

namespace scores {
namespace {

// A shown run's order on the board: its score, then the earlier submission, then the lower id.
const char* const RecordColumns =
    "id, name, status, score, stage, passes, rules, reason, submitted_ms, verified_ms, daily_date, "
    "faster_than_play, hidden";
// The forgotten turns: a client key served this long ago counts as never served.
constexpr int64_t TurnsKeptMs = 3'600'000;
// Used by FaultBackOffMs: the first fault waits this long, and each further fault doubles the wait
// up to the longest below.
constexpr int64_t FaultBackOffFirstMs = 5'000;
constexpr int64_t FaultBackOffLongestMs = 600'000;
// What a run whose worker stopped while playing it says while it waits to be played again.
constexpr const char* LapsedLeaseReason =
    "its worker stopped while playing it (the lease lapsed); it will be played again";

// A NULL field reads as 0. Text that is not a number makes std::stoll throw std::invalid_argument,
// and a value beyond int64 makes it throw std::out_of_range.
int64_t Int(const std::optional<std::string>& field) {
    return field ? std::stoll(*field) : 0;
}

// Any other name, the empty one that stands for NULL included, falls back to Queued.
RunStatus StatusFromName(const std::string& name) {
    if (name == "verified") return RunStatus::Verified;
    if (name == "rejected") return RunStatus::Rejected;
    if (name == "unjudged") return RunStatus::Unjudged;
    return RunStatus::Queued;
}

// Positions follow RecordColumns one for one, so a column added to or moved in that list must be
// matched here. A NULL verified_ms leaves verifiedMs empty, and a NULL daily_date stays an empty
// optional.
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
    r.hidden = Int(row[12]) != 0;
    return r;
}

// An absent value becomes SQL NULL, not an empty string, so daily_date stays NULL for a run
// without a day.
SqlValue OptionalText(const std::optional<std::string>& s) {
    return s ? SqlValue(*s) : SqlValue();
}

}  // namespace

// These names are the strings stored in the status column and compared in the SQL below. Queued
// breaks out to the final return, which also covers any value outside the enum.
const char* RunStatusName(RunStatus status) {
    switch (status) {
        case RunStatus::Verified:
            return "verified";
        case RunStatus::Rejected:
            return "rejected";
        case RunStatus::Unjudged:
            return "unjudged";
        case RunStatus::Queued:
            break;
    }
    return "queued";
}

std::optional<int64_t> ParseRunId(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // The digit scan comes first because std::from_chars alone would accept a leading '-'. Spaces
    // and '+' are refused here as well.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Too many digits, for example twenty nines, give result_out_of_range and so no id. "0" and
    // "000" parse as 0 and are refused by id < 1.
    if (error != std::errc() || end != text.data() + text.size() || id < 1) return std::nullopt;
    return id;
}

RunsStore::RunsStore(std::unique_ptr<SqlConnection> db) : db_(std::move(db)) {}

void RunsStore::WritesCanBeRedone() {
    db_->WritesCanBeRedone();
}

void RunsStore::EnsureSchema() {
    MigrateStore(*db_);
}

InsertOutcome RunsStore::Insert(const NewRun& run, const QueueCaps& caps) {
    // A run judged before is known by what was judged of it too: its input cut at its game's end
    // sent on its own is the same run. SQLite's submitters take turns under the write lock; on
    // PostgreSQL two fronts can both pass the checks at once, and a copy that slips in so is caught
    // at its verdict.
    WriteTransaction transaction(*db_);
    // One lookup covers three kinds of sameness: equal normalised input, input equal to an earlier
    // run's judged cut, or identical bytes. ORDER BY id reports the first sender's run.
    const SqlRows same = db_->Query(
        "SELECT id, name, status FROM runs WHERE identity = $1 OR judged_identity = $1 OR "
        "replay_hash = $2 ORDER BY id LIMIT 1",
        {run.identity, run.replayHash});
    if (!same.empty()) {
        // Ownership is decided by name alone. The same name sending again gets its id back, and
        // any other name is told the run is taken. The status given is the stored run's current
        // one.
        const bool owner = same[0][1].value_or("") == run.name;
        return {owner ? InsertResult::AlreadyStored : InsertResult::TakenByAnother, Int(same[0][0]),
                StatusFromName(same[0][2].value_or(""))};
    }
    // Only queued runs count against the caps, so a run that is verified, rejected or unjudged
    // frees its place. The client's own cap is checked before the total, so a client over its
    // share is told so even when the whole queue is also full.
    const SqlRows mine = db_->Query(
        "SELECT COUNT(*) FROM runs WHERE status = 'queued' AND client_key = $1", {run.clientKey});
    if (Int(mine[0][0]) >= caps.perClient) return {InsertResult::ClientQueueFull, 0, {}};
    const SqlRows all = db_->Query("SELECT COUNT(*) FROM runs WHERE status = 'queued'");
    if (Int(all[0][0]) >= caps.total) return {InsertResult::QueueFull, 0, {}};
    // ON CONFLICT (replay_hash) covers a submission of the same bytes committed after the lookup
    // above: RETURNING then gives no row instead of the statement failing.
    const SqlRows made = db_->Query(
        "INSERT INTO runs (name, replay, replay_hash, identity, client, client_key, submitted_ms, "
        "daily_date, gap_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
        "ON CONFLICT (replay_hash) DO NOTHING RETURNING id",
        {run.name, SqlBlob{run.replay}, run.replayHash, run.identity, run.client, run.clientKey,
         run.submittedMs, OptionalText(run.dailyDate),
         run.gapMs ? SqlValue(*run.gapMs) : SqlValue()});
    // The throw comes before Commit, so this insert is not committed, and the caller gets a
    // StoreError asking to send again.
    if (made.empty()) throw StoreError("store: the same run was being stored at once; send again");
    transaction.Commit();
    return {InsertResult::Stored, Int(made[0][0]), RunStatus::Queued};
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
    // A NULL replay reads as empty, just as one blanked by RecordVerdict for a rejected run does.
    return rows[0][0].value_or("");
}

// The order is the one Rank counts by: score descending, then earlier submitted_ms, then lower id.
// A day adds a third parameter to the same query.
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
    const auto run = Find(id);
    return run ? Rank(*run) : std::nullopt;
}

std::optional<int64_t> RunsStore::Rank(const RunRecord& run) {
    // A run that is not verified, or is hidden, is not among the rows counted below, so it gets no
    // place.
    if (run.status != RunStatus::Verified || run.hidden) return std::nullopt;
    // The shown runs with a better score, from the counts per score (board_counts, kept by
    // triggers), then the ties ordered before it, a short range of the board's index.
    const std::string ties =
        "SELECT COUNT(*) FROM runs WHERE status = 'verified' AND rules = $1 AND hidden = 0 AND "
        "score = $2 AND ";
    // The place is the shown runs with a higher score, plus ties submitted earlier, plus ties at
    // the same millisecond with id up to its own, the run itself included, which makes the place
    // 1-based. For example, 2 better runs and 1 earlier tie give 2 + 1 + 1 = 4. The daily date is
    // not looked at.
    const SqlRows rows = db_->Query(
        "SELECT COALESCE((SELECT SUM(shown) FROM board_counts WHERE rules = $1 AND score > $2), "
        "0) + (" +
            ties + "submitted_ms < $3) + (" + ties + "submitted_ms = $3 AND id <= $4)",
        {int64_t{run.rules}, run.score, run.submittedMs, run.id});
    return Int(rows[0][0]);
}

// Traced: 1 fault waits 5000 ms, 2 wait 10000, 3 wait 20000. At 8 faults, seven doublings reach
// 640000, and std::min caps that at 600000. Zero or negative faults give 5000. Stopping once the
// wait reaches the cap keeps a huge faults count from overflowing.
int64_t FaultBackOffMs(int faults) {
    int64_t wait = FaultBackOffFirstMs;
    for (int i = 1; i < faults && wait < FaultBackOffLongestMs; ++i) wait *= 2;
    return std::min(wait, FaultBackOffLongestMs);
}

std::optional<ClaimedRun> RunsStore::Claim(int64_t nowMs, int64_t leaseUntilMs,
                                           const std::string& token, int faultsMax) {
    // A run is claimable when it is queued, its lease has expired and its back-off is over. A
    // fault sets lease_until_ms to 0, so a released run is free at once. The LEFT JOIN keeps runs
    // whose key has no turn recorded.
    const std::string claimable =
        " FROM runs r LEFT JOIN queue_turns t ON t.client_key = r.client_key WHERE r.status = "
        "'queued' AND r.lease_until_ms < $1 AND r.not_before_ms <= $1";
    // A look first, without the write lock: idle workers never hold up a submission.
    if (db_->Query("SELECT r.id" + claimable + " LIMIT 1", {nowMs}).empty()) return std::nullopt;
    // PostgreSQL locks the chosen row and lets other claimants pass over it; SQLite's claimant
    // already holds the whole store's write lock.
    const std::string lock =
        db_->dialect() == Dialect::Postgres ? " FOR UPDATE OF r SKIP LOCKED" : "";
    // The lapsed-lease counting, the choice, the lease and the turn below are committed together.
    WriteTransaction transaction(*db_);
    // Leases that lapsed while their runs were played: each a fault of the machine's, counted
    // once (the token names the lapsed lease, so two claimants cannot both count it).
    const SqlRows lapsed = db_->Query(
        "SELECT id, faults, lease_token FROM runs WHERE status = 'queued' AND lease_token IS NOT "
        "NULL AND lease_until_ms < $1",
        {nowMs});
    // Each UPDATE repeats the lapse conditions together with the token just read, so a row another
    // claimant has already counted (its token now NULL) is left alone. The wait is for faults + 1:
    // a first lapse waits FaultBackOffMs(1) = 5 s. That sets not_before_ms past nowMs, so the run
    // is not claimable again in this call.
    for (const auto& row : lapsed) {
        db_->Query(
            "UPDATE runs SET faults = faults + 1, lease_token = NULL, lease_until_ms = 0, "
            "not_before_ms = $3, reason = $4, status = CASE WHEN faults + 1 >= $5 THEN "
            "'unjudged' ELSE 'queued' END WHERE id = $1 AND lease_token = $2 AND "
            "status = 'queued'",
            {Int(row[0]), row[2].value_or(""),
             nowMs + FaultBackOffMs(static_cast<int>(Int(row[1])) + 1),
             std::string(LapsedLeaseReason), int64_t{faultsMax}});
    }
    // The order looks at every claimable run: the replay is fetched for the chosen one alone, not
    // carried through the sort for each.
    const SqlRows chosen = db_->Query("SELECT r.id, r.client_key, r.faults" + claimable +
                                          " ORDER BY COALESCE(t.served_ms, 0), r.id LIMIT 1" + lock,
                                      {nowMs});
    // The result can be empty even after the look above: another claimant took the run, or the
    // only candidates were the lapsed runs just pushed back. Committing keeps their counted
    // faults.
    if (chosen.empty()) {
        transaction.Commit();
        return std::nullopt;
    }
    const SqlRows replay = db_->Query("SELECT replay FROM runs WHERE id = $1", {Int(chosen[0][0])});
    ClaimedRun claimed{Int(chosen[0][0]), replay.empty() ? "" : replay[0][0].value_or(""), token,
                       static_cast<int>(Int(chosen[0][2]))};
    // The token names this lease. RenewLease, RecordVerdict and RecordFault all match on it, so a
    // worker holding an older token writes nothing once the run is leased under another.
    db_->Query("UPDATE runs SET lease_until_ms = $1, lease_token = $2 WHERE id = $3",
               {leaseUntilMs, token, claimed.id});
    // Recording the key's turn at nowMs moves it behind every key served earlier in the ORDER BY
    // above.
    db_->Query(
        "INSERT INTO queue_turns (client_key, served_ms) VALUES ($1, $2) "
        "ON CONFLICT (client_key) DO UPDATE SET served_ms = excluded.served_ms",
        {chosen[0][1].value_or(""), nowMs});
    // A key served more than an hour ago loses its row and sorts again as never served, which
    // keeps the table to the keys served within the last hour.
    db_->Query("DELETE FROM queue_turns WHERE served_ms < $1", {nowMs - TurnsKeptMs});
    transaction.Commit();
    return claimed;
}

bool RunsStore::RenewLease(int64_t id, const std::string& token, int64_t leaseUntilMs) {
    // Succeeds only while the run is still queued under this token. RETURNING id turns "a row
    // matched" into a non-empty result the same way on both dialects.
    return !db_->Query(
                   "UPDATE runs SET lease_until_ms = $1 WHERE id = $2 AND lease_token = $3 "
                   "AND status = 'queued' RETURNING id",
                   {leaseUntilMs, id, token})
                .empty();
}

bool RunsStore::RecordVerdict(int64_t id, const std::string& token, const Verdict& verdict,
                              const std::string& judgedIdentity, int64_t nowMs) {
    WriteTransaction transaction(*db_);
    Verdict v = verdict;
    const std::string sameRun = "the same run as run ";
    if (v.status == RunStatus::Verified && !judgedIdentity.empty()) {
        const SqlRows earlier = db_->Query(
            "SELECT MIN(id) FROM runs WHERE judged_identity = $1 AND status = 'verified' AND "
            "id < $2",
            {judgedIdentity, id});
        // MIN over no rows still yields one row, holding NULL, so the value is checked and not
        // just the row.
        if (!earlier.empty() && earlier[0][0]) {
            v.status = RunStatus::Rejected;
            v.reason = sameRun + *earlier[0][0] + ", sent earlier";
        }
    }
    // A daily run that arrived sooner than its passes take to play is marked: the gap in
    // milliseconds against the passes times the game's pass.
    const bool recorded =
        !db_->Query(
                "UPDATE runs SET status = $3, score = $4, stage = $5, passes = $6, rules = $7, "
                "seed = $8, reason = $9, verified_ms = $10, judged_identity = $11, "
                "lease_token = NULL, verifications = verifications + 1, faster_than_play = CASE "
                "WHEN gap_ms IS NOT NULL AND gap_ms < CAST($6 AS BIGINT) * " +
                    std::to_string(FrameMilliseconds) +
                    " THEN 1 ELSE 0 END WHERE id = $1 AND lease_token = $2 AND status = 'queued' "
                    "RETURNING id",
                {id, token, std::string(RunStatusName(v.status)), v.score, int64_t{v.stage},
                 v.passes, int64_t{v.rules}, static_cast<int64_t>(v.seed), v.reason, nowMs,
                 judgedIdentity})
             .empty();
    // A lost lease returns before Commit, so nothing of this verdict is written.
    if (!recorded) return false;
    // A rejected run keeps its row and reason but loses its replay bytes, which also leaves it out
    // of DecidedRuns, since that filters on LENGTH(replay) > 0. A run verified here is the lowest
    // id among verified runs with its judged identity, so any higher verified copy is rejected and
    // its bytes dropped.
    if (v.status == RunStatus::Rejected) {
        db_->Query("UPDATE runs SET replay = $2 WHERE id = $1", {id, SqlBlob{}});
    } else if (!judgedIdentity.empty()) {
        // A later copy judged before this run leaves the board to it.
        db_->Query(
            "UPDATE runs SET status = 'rejected', reason = $3, replay = $4 WHERE "
            "judged_identity = $1 AND status = 'verified' AND id > $2",
            {judgedIdentity, id, sameRun + std::to_string(id) + ", sent earlier", SqlBlob{}});
    }
    transaction.Commit();
    return true;
}

bool RunsStore::RecordFault(int64_t id, const std::string& token, const std::string& reason,
                            int64_t notBeforeMs, int faultsMax) {
    // The same statement as Claim's lapsed-lease update, with the wait chosen by the caller. With
    // faultsMax 5, the fifth fault turns the run unjudged instead of queued.
    return !db_->Query(
                   "UPDATE runs SET faults = faults + 1, lease_token = NULL, lease_until_ms = 0, "
                   "not_before_ms = $3, reason = $4, status = CASE WHEN faults + 1 >= $5 THEN "
                   "'unjudged' ELSE 'queued' END WHERE id = $1 AND lease_token = $2 AND "
                   "status = 'queued' RETURNING id",
                   {id, token, notBeforeMs, reason, int64_t{faultsMax}})
                .empty();
}

int64_t RunsStore::RequeueUnjudged() {
    // Resetting the faults and the back-off gives a queued-again run the full faultsMax tries and
    // makes it claimable at once. The fault that made it unjudged has already cleared its lease.
    return static_cast<int64_t>(
        db_->Query("UPDATE runs SET status = 'queued', faults = 0, not_before_ms = 0, reason = '' "
                   "WHERE status = 'unjudged' RETURNING id")
            .size());
}

bool RunsStore::Hide(int64_t id) {
    // Takes a run off Board and Rank without changing its status. Returns true whenever the id
    // exists, even if the run was already hidden.
    return !db_->Query("UPDATE runs SET hidden = 1 WHERE id = $1 RETURNING id", {id}).empty();
}

std::vector<StoredResult> RunsStore::DecidedRuns() {
    // The LENGTH filter leaves out runs whose replay RecordVerdict blanked, and runs come in id
    // order.
    const SqlRows rows = db_->Query(
        "SELECT id, replay, status, score FROM runs WHERE status IN ('verified', 'rejected') "
        "AND LENGTH(replay) > 0 ORDER BY id");
    std::vector<StoredResult> runs;
    for (const SqlRow& row : rows) {
        runs.push_back(
            {Int(row[0]), row[1].value_or(""), StatusFromName(row[2].value_or("")), Int(row[3])});
    }
    return runs;
}

std::vector<std::pair<int64_t, int64_t>> RunsStore::VerificationCounts() {
    std::vector<std::pair<int64_t, int64_t>> counts;
    // Covers every run, queued ones included. Only RecordVerdict raises the count, so a count
    // above one means a verdict was written more than once for that run.
    for (const SqlRow& row : db_->Query("SELECT id, verifications FROM runs ORDER BY id")) {
        counts.emplace_back(Int(row[0]), Int(row[1]));
    }
    return counts;
}

void RunsStore::CheckHealth(int64_t nowMs, int64_t roomBytes) {
    // When the free space is unknown, the disk check is skipped. The shift by 10 turns bytes into
    // KiB for the message.
    if (const auto free = db_->FreeBytes(); free && *free < roomBytes) {
        throw StoreError("store: the disk holding it has " + std::to_string(*free >> 10) +
                         " KiB free, less than a submission needs");
    }
    db_->Query(
        "INSERT INTO heartbeat (id, beat_ms) VALUES (1, $1) ON CONFLICT (id) DO UPDATE SET "
        "beat_ms = excluded.beat_ms",
        {nowMs});
    const SqlRows rows = db_->Query("SELECT beat_ms FROM heartbeat WHERE id = 1");
    // Another front may have written its own beat meanwhile: a row read back is enough.
    if (rows.empty()) throw StoreError("store: the heartbeat written was not read back");
}

std::string RunsStore::Secret(const std::string& candidate) {
    // The first candidate stored wins. Later calls, from this front or another, read back the
    // stored secret, and their own candidate is dropped.
    db_->Query("INSERT INTO server_secret (id, secret) VALUES (1, $1) ON CONFLICT (id) DO NOTHING",
               {candidate});
    const SqlRows rows = db_->Query("SELECT secret FROM server_secret WHERE id = 1");
    if (rows.empty() || !rows[0][0]) throw StoreError("store: the server's secret is missing");
    return *rows[0][0];
}

}  // namespace scores
