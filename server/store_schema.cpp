// The store's schema and its versions. Version 1 is the schema the 1.1.0 release made (with no
// version table); each later version is one step from the one before, run in one transaction, so
// a store is never left half way between two versions.
#include <chrono>
#include <thread>

#include "base/replay.h"
#include "client_key.h"
#include "run_identity.h"
#include "runs_store.h"

namespace scores {
namespace {

constexpr int SchemaAttempts = 5;

// Version 1, as 1.1.0 made it.
const char* const SchemaOneTail = R"sql(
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

// Version 2: a run's identity and its judged identity (copies), the client key and the machine's
// faults (the fair queue and its back-off), a heartbeat for /healthz, the board's counts per score
// (the rank); nothing kept per /api/daily request any more.
const char* const SchemaTwo = R"sql(
ALTER TABLE runs ADD COLUMN identity TEXT;
ALTER TABLE runs ADD COLUMN judged_identity TEXT;
ALTER TABLE runs ADD COLUMN client_key TEXT NOT NULL DEFAULT '';
ALTER TABLE runs ADD COLUMN faults INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN not_before_ms BIGINT NOT NULL DEFAULT 0;
CREATE INDEX runs_identity ON runs (identity);
CREATE INDEX runs_judged_identity ON runs (judged_identity);
CREATE INDEX runs_client_queue ON runs (status, client_key);
CREATE TABLE queue_turns (
    client_key TEXT PRIMARY KEY,
    served_ms BIGINT NOT NULL
);
CREATE TABLE heartbeat (
    id INTEGER PRIMARY KEY,
    beat_ms BIGINT NOT NULL
);
DROP TABLE daily_first_seen;
)sql";

// A claim reads these columns of every queued run; in an index of their own, it never walks past
// each run's replay (stored before them in the row, often over pages of its own).
const char* const SchemaThree = R"sql(
CREATE INDEX runs_claim ON runs (status, lease_until_ms, not_before_ms, client_key, faults,
    lease_token);
)sql";

// How many shown runs (verified, not hidden) each score of each rules has: a run's rank is the
// sum over the better scores (a few hundred rows) plus its ties, never a count over the whole
// board. Triggers keep it, so whatever writes a run (a verdict, `hide`, an operator's SQL) keeps
// it true.
const char* const BoardCounts = R"sql(
CREATE TABLE board_counts (
    rules INTEGER NOT NULL,
    score BIGINT NOT NULL,
    shown BIGINT NOT NULL,
    PRIMARY KEY (rules, score)
);
INSERT INTO board_counts (rules, score, shown)
    SELECT rules, score, COUNT(*) FROM runs WHERE status = 'verified' AND hidden = 0
    GROUP BY rules, score;
)sql";

const char* const BoardCountTriggersSqlite = R"sql(
CREATE TRIGGER board_count_insert AFTER INSERT ON runs
WHEN NEW.status = 'verified' AND NEW.hidden = 0 BEGIN
    INSERT INTO board_counts (rules, score, shown) VALUES (NEW.rules, NEW.score, 1)
        ON CONFLICT (rules, score) DO UPDATE SET shown = shown + 1;
END;
CREATE TRIGGER board_count_leave AFTER UPDATE OF status, hidden, score, rules ON runs
WHEN OLD.status = 'verified' AND OLD.hidden = 0 BEGIN
    UPDATE board_counts SET shown = shown - 1 WHERE rules = OLD.rules AND score = OLD.score;
END;
CREATE TRIGGER board_count_join AFTER UPDATE OF status, hidden, score, rules ON runs
WHEN NEW.status = 'verified' AND NEW.hidden = 0 BEGIN
    INSERT INTO board_counts (rules, score, shown) VALUES (NEW.rules, NEW.score, 1)
        ON CONFLICT (rules, score) DO UPDATE SET shown = shown + 1;
END;
CREATE TRIGGER board_count_delete AFTER DELETE ON runs
WHEN OLD.status = 'verified' AND OLD.hidden = 0 BEGIN
    UPDATE board_counts SET shown = shown - 1 WHERE rules = OLD.rules AND score = OLD.score;
END;
)sql";

const char* const BoardCountTriggersPostgres = R"sql(
CREATE FUNCTION board_count() RETURNS trigger AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.status = 'verified' AND OLD.hidden = 0 THEN
        UPDATE board_counts SET shown = shown - 1 WHERE rules = OLD.rules AND score = OLD.score;
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') AND NEW.status = 'verified' AND NEW.hidden = 0 THEN
        INSERT INTO board_counts (rules, score, shown) VALUES (NEW.rules, NEW.score, 1)
            ON CONFLICT (rules, score) DO UPDATE SET shown = board_counts.shown + 1;
    END IF;
    RETURN NULL;
END
$$ LANGUAGE plpgsql;
CREATE TRIGGER board_count AFTER INSERT OR DELETE OR UPDATE OF status, hidden, score, rules
    ON runs FOR EACH ROW EXECUTE FUNCTION board_count();
)sql";

int64_t Int(const std::optional<std::string>& field) {
    return field ? std::stoll(*field) : 0;
}

void MigrateToTwo(SqlConnection& db) {
    db.Query(SchemaTwo);
    // Replays are bytes: PostgreSQL keeps them as bytea from now on (SQLite keeps what it is
    // given, and is given BLOBs).
    if (db.dialect() == Dialect::Postgres) {
        db.Query(
            "ALTER TABLE runs ALTER COLUMN replay TYPE bytea USING convert_to(replay, 'UTF8')");
    }
    // 1.1.0 stored a machine's fault (a child killed from outside, no process to play in) as the
    // run's rejection, with rules 0: those runs are played again.
    db.Query(
        "UPDATE runs SET status = 'queued', reason = '', lease_token = NULL, lease_until_ms = 0 "
        "WHERE status = 'rejected' AND rules = 0 AND (reason LIKE 'the verification %' OR "
        "reason LIKE 'the verifier could not start%')");
    for (const SqlRow& row : db.Query("SELECT id, replay, client FROM runs")) {
        const base::Result<plat::Replay> parsed = plat::ParseReplay(row[1].value_or(""));
        const std::string identity =
            parsed ? SubmittedIdentity(*parsed) : "unreadable " + row[0].value_or("");
        db.Query("UPDATE runs SET identity = $1, client_key = $2 WHERE id = $3",
                 {identity, ClientKey(row[2].value_or("")), Int(row[0])});
    }
    // A rejected run keeps its verdict and identity, not its body.
    db.Query("UPDATE runs SET replay = $1 WHERE status = 'rejected'", {SqlBlob{}});
    db.Query(BoardCounts);
    db.Query(db.dialect() == Dialect::Postgres ? BoardCountTriggersPostgres
                                               : BoardCountTriggersSqlite);
}

void MigrateOnce(SqlConnection& db) {
    db.Query("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    WriteTransaction transaction(db);
    // One process migrates at a time; the others find the work done when they get the lock.
    if (db.dialect() == Dialect::Postgres) {
        db.Query("LOCK TABLE schema_version IN EXCLUSIVE MODE");
    }
    const SqlRows rows = db.Query("SELECT version FROM schema_version");
    int version = rows.empty() ? 1 : static_cast<int>(Int(rows[0][0]));
    if (rows.empty()) {
        // A new store, or one 1.1.0 made (which had no version): version 1 first, as 1.1.0 had
        // it, then every step from there.
        const std::string id = db.dialect() == Dialect::Sqlite
                                   ? "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   : "id BIGSERIAL PRIMARY KEY,";
        db.Query("CREATE TABLE IF NOT EXISTS runs (" + id + SchemaOneTail);
        db.Query("INSERT INTO schema_version (version) VALUES (1)");
    }
    if (version > SchemaVersion) {
        throw StoreError("the store's schema is version " + std::to_string(version) +
                         ", newer than this zq-scores reads (" + std::to_string(SchemaVersion) +
                         "); run the release that made it");
    }
    if (version < 2) MigrateToTwo(db);
    if (version < 3) db.Query(SchemaThree);
    version = SchemaVersion;
    db.Query("UPDATE schema_version SET version = $1", {int64_t{version}});
    transaction.Commit();
}

}  // namespace

void MigrateStore(SqlConnection& db) {
    // Fronts and workers starting together on one PostgreSQL can race to create the same table;
    // the loser finds it made on its next try.
    for (int attempt = 1;; ++attempt) {
        try {
            MigrateOnce(db);
            return;
        } catch (const StoreError&) {
            if (attempt == SchemaAttempts) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        }
    }
}

}  // namespace scores
