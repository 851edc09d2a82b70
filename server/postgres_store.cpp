// The shared store: one PostgreSQL server for several fronts and workers on several machines.
#include <libpq-fe.h>

#include <string>

#include "sql_store.h"

namespace scores {
namespace {

class PostgresConnection final : public SqlConnection {
   public:
    // PQconnectdb returns a connection object even when it fails, so the status has to be checked
    // here.
    explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string reason = FirstLine(PQerrorMessage(conn_));
            // The object is freed before the throw, since the destructor never runs for a
            // constructor that throws.
            PQfinish(conn_);
            throw StoreError("cannot open the store: " + reason);
        }
        // Schema creation repeats harmlessly on every start; its notices are not news.
        Query("SET client_min_messages TO WARNING", {});
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::Postgres; }

    // Integers go as decimal text and strings as NUL-terminated text; blobs go in binary format
    // with an explicit length. A parameter of none of these kinds keeps a null pointer, which
    // PQexecParams sends as SQL NULL.
    SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params) override {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0);
        std::vector<int> formats(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i) {
            if (const auto* n = std::get_if<int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                values[i] = texts[i].c_str();
            } else if (const auto* s = std::get_if<std::string>(&params[i])) {
                values[i] = s->c_str();
            } else if (const auto* b = std::get_if<SqlBlob>(&params[i])) {
                // Binary: every byte as it is, a NUL included, with its length.
                values[i] = b->bytes.data();
                lengths[i] = static_cast<int>(b->bytes.size());
                formats[i] = 1;
            }
        }
        // PQexecParams takes a single command, so parameterless text holding ';' goes through
        // PQexec, which accepts several.
        PGresult* result =
            params.empty() && sql.find(';') != std::string::npos
                ? PQexec(conn_, sql.c_str())
                : PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), lengths.data(), formats.data(), 0);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string reason = FirstLine(PQerrorMessage(conn_));
            PQclear(result);
            // A lost connection is re-established for the next call; this call still fails with
            // the error.
            if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
            throw StoreError("store: " + reason);
        }
        SqlRows rows;
        for (int r = 0; r < PQntuples(result); ++r) {
            SqlRow row;
            for (int c = 0; c < PQnfields(result); ++c) {
                if (PQgetisnull(result, r, c)) {
                    // A SQL NULL becomes a default-constructed value.
                    row.emplace_back();
                } else if (PQftype(result, c) == ByteaType) {
                    row.emplace_back(Unescaped(PQgetvalue(result, r, c)));
                } else {
                    // The reported length is used rather than reading to a NUL.
                    row.emplace_back(
                        std::string(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return rows;
    }

    // PostgreSQL's row locks do the claim's work (FOR UPDATE SKIP LOCKED), so a plain BEGIN.
    void BeginWrite() override { Query("BEGIN", {}); }

   private:
    // bytea's type id (pg_type.oid): its text form is escaped and read back to bytes here.
    static constexpr Oid ByteaType = 17;

    static std::string Unescaped(const char* text) {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        // PQunescapeBytea returns null when it cannot allocate or read the value.
        if (bytes == nullptr) throw StoreError("store: a bytea value could not be read");
        std::string out(reinterpret_cast<const char*>(bytes), size);
        PQfreemem(bytes);
        return out;
    }

    // libpq messages can span lines; only the first is kept so each error stays on one line, and a
    // null message becomes empty.
    static std::string FirstLine(const char* text) {
        std::string s = text ? text : "";
        const auto end = s.find('\n');
        return end == std::string::npos ? s : s.substr(0, end);
    }

    PGconn* conn_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgresConnection(const std::string& url) {
    // Constructing the connection throws StoreError when it cannot connect, so the caller never
    // receives a dead connection.
    return std::make_unique<PostgresConnection>(url);
}

}  // namespace scores
