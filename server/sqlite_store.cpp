// The embedded store: one SQLite file, shared by the front's threads and the worker processes
// through SQLite's own file locks.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "sql_store.h"

namespace scores {
namespace {

// A writer waits this long for another's lock before the request fails.
constexpr int BusyTimeoutMs = 30'000;
// Far more than the queries the program asks of one connection.
constexpr size_t MaxKeptStatements = 128;

class SqliteConnection final : public SqlConnection {
   public:
    explicit SqliteConnection(const std::string& path) : path_(path) {
        CreateOwnerOnly(path);
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open the store " + path + ": " + reason);
        }
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
        // WAL lets readers go on while a run is written; FULL makes an accepted run survive a
        // power cut, not only a killed process.
        Query("PRAGMA journal_mode=WAL", {});
        Query("PRAGMA synchronous=FULL", {});
    }
    ~SqliteConnection() override {
        for (const auto& [sql, stmt] : kept_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params) override {
        if (params.empty() && sql.find(';') != std::string::npos) {
            char* error = nullptr;
            if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
                std::string reason = error ? error : "unknown error";
                sqlite3_free(error);
                throw StoreError("store: " + reason);
            }
            return {};
        }
        sqlite3_stmt* stmt = Prepared(sql);
        // Whatever happens below, the statement is left reset and unbound for its next use (or
        // finalized, when it is not kept).
        const StatementUse use(stmt, kept_.count(sql) != 0);
        SqlRows rows;
        int rc = Bind(stmt, params);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW) break;
            SqlRow row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                // A BLOB is read as bytes: as text, SQLite would stop nowhere but could convert.
                const void* bytes = sqlite3_column_type(stmt, c) == SQLITE_BLOB
                                        ? sqlite3_column_blob(stmt, c)
                                        : sqlite3_column_text(stmt, c);
                const int size = sqlite3_column_bytes(stmt, c);
                row.emplace_back(bytes == nullptr ? std::string()
                                                  : std::string(static_cast<const char*>(bytes),
                                                                static_cast<size_t>(size)));
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) throw StoreError(std::string("store: ") + sqlite3_errmsg(db_));
        return rows;
    }

    void BeginWrite() override { Query("BEGIN IMMEDIATE", {}); }

    // In WAL mode, NORMAL keeps the store whole on a power cut but may lose the last commits.
    void WritesCanBeRedone() override { Query("PRAGMA synchronous=NORMAL", {}); }

    std::optional<int64_t> FreeBytes() const override {
        struct statvfs disk {};
        if (statvfs(path_.c_str(), &disk) != 0) return std::nullopt;
        return static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
    }

   private:
    // Ends a statement's use: reset and unbound when it is kept for the next query of its text,
    // finalized when it is not.
    class StatementUse {
       public:
        StatementUse(sqlite3_stmt* stmt, bool kept) : stmt_(stmt), kept_(kept) {}
        ~StatementUse() {
            if (!kept_) {
                sqlite3_finalize(stmt_);
                return;
            }
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
        StatementUse(const StatementUse&) = delete;
        StatementUse& operator=(const StatementUse&) = delete;

       private:
        sqlite3_stmt* stmt_;
        bool kept_;
    };

    // The statement for the text, prepared once and kept: a worker asks the same few queries for
    // every run, and preparing them again each time cost as much as running them. The texts are
    // the program's own, so they are few; past the limit a statement is prepared for one use.
    sqlite3_stmt* Prepared(const std::string& sql) {
        if (const auto found = kept_.find(sql); found != kept_.end()) return found->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            throw StoreError(std::string("store: ") + sqlite3_errmsg(db_));
        }
        if (kept_.size() < MaxKeptStatements) kept_.emplace(sql, stmt);
        return stmt;
    }

    // The store holds the daily seed's secret and the clients' addresses: a new store is made
    // readable by its owner only, and SQLite gives its -wal and -shm files the store's own mode.
    // O_NOFOLLOW: a link planted where the store is to be made is refused, never written through.
    static void CreateOwnerOnly(const std::string& path) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw StoreError("cannot open the store " + path + ": " + std::strerror(errno));
        }
        close(fd);
    }

    // Parameters are bound by their names ($1, $2, ...), so a query may use them in any order.
    static int Bind(sqlite3_stmt* stmt, const std::vector<SqlValue>& params) {
        for (size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) continue;
            const SqlValue& v = params[i];
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<int64_t>(&v)) {
                rc = sqlite3_bind_int64(stmt, index, *n);
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()),
                                       SQLITE_TRANSIENT);
            } else if (const auto* b = std::get_if<SqlBlob>(&v)) {
                rc = sqlite3_bind_blob(stmt, index, b->bytes.data(),
                                       static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(stmt, index);
            }
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqliteConnection(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace scores
