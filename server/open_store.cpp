// Picks the store from the --store address.
#include <string>

#include "sql_store.h"

namespace scores {

// The two backend openers; OpenConnection chooses between them by the address's prefix.
std::unique_ptr<SqlConnection> OpenSqliteConnection(const std::string& path);
std::unique_ptr<SqlConnection> OpenPostgresConnection(const std::string& url);

std::unique_ptr<SqlConnection> OpenConnection(const std::string& url) {
    const std::string sqlitePrefix = "sqlite:";
    // "sqlite:" with nothing after it falls through to the error below.
    if (url.rfind(sqlitePrefix, 0) == 0 && url.size() > sqlitePrefix.size()) {
        return OpenSqliteConnection(url.substr(sqlitePrefix.size()));
    }
    // Both PostgreSQL schemes are handed on whole, as the connection string.
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        return OpenPostgresConnection(url);
    }
    throw StoreError("--store must be sqlite:PATH or postgresql://...");
}

}  // namespace scores
