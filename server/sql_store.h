// One connection to the score store: SQLite (one file, nothing to set up) or PostgreSQL (several
// fronts and workers on several machines). Both take the same SQL, with parameters written $1,
// $2, ..., so the queries in runs_store.cpp serve both; only the little the two dialects do not
// share (the id column, a claim's lock) is asked of the connection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace scores {

// A failure of the store itself (gone, full, locked too long): the request or claim that met it
// fails, and the program goes on.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes kept exactly as given (a replay may hold any byte, NUL included): bound as a BLOB on
// SQLite and as binary bytea on PostgreSQL, never as text.
struct SqlBlob {
    std::string bytes;
};

using SqlValue = std::variant<std::monostate, int64_t, std::string, SqlBlob>;
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

enum class Dialect { Sqlite, Postgres };

class SqlConnection {
   public:
    virtual ~SqlConnection() = default;
    virtual Dialect dialect() const = 0;
    // Runs one statement (or, with no parameters, several separated by ';') and returns its rows;
    // a BLOB or bytea column comes back as its bytes.
    virtual SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // A transaction that takes the write lock at once (SQLite's BEGIN IMMEDIATE), so two
    // claimants never both read the same queued run as free.
    virtual void BeginWrite() = 0;
    // The connection writes only what can be written again after a power cut: a worker's claims and
    // verdicts (a run whose verdict the disk lost has a lapsed lease, is queued again and is judged
    // the same). Its commits may then skip waiting for the disk; the store stays whole either way,
    // and the front's connections, which accept runs, keep waiting. Nothing to do where the
    // server owns its disk (PostgreSQL).
    virtual void WritesCanBeRedone() {}
    // The bytes free on the disk that holds the store, when the store is a file here (SQLite);
    // none for a store on a server of its own, which reports a full disk as a failed write.
    virtual std::optional<int64_t> FreeBytes() const { return std::nullopt; }
};

// "sqlite:PATH" or "postgresql://..."; anything else, or a store that cannot be opened, throws
// StoreError with a one-line reason.
std::unique_ptr<SqlConnection> OpenConnection(const std::string& url);

// Begins a write transaction and rolls it back unless Commit() was called.
class WriteTransaction {
   public:
    explicit WriteTransaction(SqlConnection& db) : db_(db) { db_.BeginWrite(); }
    ~WriteTransaction() {
        if (!done_) {
            try {
                db_.Query("ROLLBACK");
            } catch (const StoreError&) {
            }
        }
    }
    void Commit() {
        db_.Query("COMMIT");
        done_ = true;
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

   private:
    SqlConnection& db_;
    bool done_ = false;
};

}  // namespace scores
