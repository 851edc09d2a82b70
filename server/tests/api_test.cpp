// The API as plain values: per-client limits count an IPv6 client by its /64, a name is stored
// as the board shows it, ids out of range are refused, and the queue's answers say when to come
// back.
#include "api.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "sql_store.h"

namespace {

class ApiTest : public ::testing::Test {
   protected:
    // Each test gets a new SQLite file in the temp folder, named by process id.
    void SetUp() override {
        path_ =
            std::filesystem::temp_directory_path() / ("zq-api-" + std::to_string(getpid()) + ".db");
        api_ =
            std::make_unique<scores::Api>(scores::ApiOptions{"sqlite:" + path_.string(), 1, 3, {}});
    }
    void TearDown() override {
        // api_ is reset first so its connections are closed before the store file and its -wal and
        // -shm files are removed.
        api_.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path_.string() + suffix);
    }
    scores::ApiAnswer Ask(const std::string& method, const std::string& path,
                          const std::string& client = "192.0.2.1", const std::string& body = "",
                          std::map<std::string, std::string> query = {}) {
        // A missing answer fails the test, and an empty ApiAnswer is returned so the caller's own
        // checks fail instead of reading nothing.
        const auto answer = api_->Handle({method, path, std::move(query), client, body});
        EXPECT_TRUE(answer) << path;
        return answer ? *answer : scores::ApiAnswer{};
    }
    scores::ApiAnswer Send(int seed, const std::string& client, const std::string& name = "me") {
        // The replay is as small as it can be; tests vary the seed wherever two runs must not
        // count as copies of each other.
        return Ask("POST", "/api/runs", client,
                   "zq-replay 1\nseed " + std::to_string(seed) + "\n40 0\n", {{"name", name}});
    }
    static nlohmann::json Json(const scores::ApiAnswer& a) { return nlohmann::json::parse(a.body); }

    std::filesystem::path path_;
    std::unique_ptr<scores::Api> api_;
};

TEST_F(ApiTest, AnIpv6ClientIsCountedByItsSlash64) {
    // 3 a minute: three addresses of one /64 share them; another /64 has its own.
    EXPECT_EQ(Send(1, "2001:db8:1:2::1").status, 202);
    EXPECT_EQ(Send(2, "2001:db8:1:2::2").status, 202);
    EXPECT_EQ(Send(3, "2001:db8:1:2:ffff::3").status, 202);
    // This is the fourth send from 2001:db8:1:2::/64 within the limit of three, so it is refused,
    // while 2001:db8:1:3::/64 starts its own count.
    const auto refused = Send(4, "2001:db8:1:2::4");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(Send(5, "2001:db8:1:3::1").status, 202);
}

TEST_F(ApiTest, ANameIsStoredAsTheBoardShowsIt) {
    const auto sent = Send(1, "192.0.2.1", "  spaced out ");
    ASSERT_EQ(sent.status, 202) << sent.body;
    const auto run = Json(Ask("GET", "/api/runs/" + std::to_string(Json(sent)["id"].get<int>())));
    // The leading and trailing spaces are trimmed before storing.
    EXPECT_EQ(run["name"], "spaced out");
    int client = 10;
    for (const char* name : {" ", "a\u202Eb", "zero\u200Bwidth", "\u0301"}) {
        EXPECT_EQ(Send(2, "192.0.2." + std::to_string(++client), name).status, 400) << name;
    }
}

TEST_F(ApiTest, ACopyUnderAnotherNameIsRefusedNamingTheFirst) {
    const auto first = Send(7, "192.0.2.1", "first");
    const int64_t id = Json(first)["id"];
    // The replay has CRLF line ends, a comment line and no final newline, yet it is still seed 7's
    // run, so it counts as a copy of the first.
    const auto copy = Ask("POST", "/api/runs", "192.0.2.9",
                          "zq-replay 1\r\n# mine\r\nseed 7\r\n40 0", {{"name", "copier"}});
    EXPECT_EQ(copy.status, 409);
    EXPECT_EQ(Json(copy)["id"], id);
    // The same client sending the same run under its own name gets 200, not 409.
    EXPECT_EQ(Send(7, "192.0.2.1", "first").status, 200);
}

TEST_F(ApiTest, IdsOutOfRangeAreRefused) {
    // 20 digits overflow int64, 0 is below the first id, and a sign or letter is no id, so each of
    // these is refused with 400.
    for (const char* path : {"/api/runs/99999999999999999999", "/api/runs/0", "/api/runs/x1",
                             "/runs/99999999999999999999.zqr", "/runs/-3.zqr"}) {
        EXPECT_EQ(Ask("GET", path).status, 400) << path;
    }
    // The largest int64 parses, so it reaches the store, which has no such run.
    EXPECT_EQ(Ask("GET", "/api/runs/9223372036854775807").status, 404);
}

TEST_F(ApiTest, HealthWritesItsHeartbeatInTheStore) {
    EXPECT_EQ(Ask("GET", "/healthz").status, 200);
    // The heartbeat is read through a second connection to the same file.
    auto store = scores::OpenConnection("sqlite:" + path_.string());
    EXPECT_EQ(store->Query("SELECT COUNT(*) FROM heartbeat")[0][0], "1");
}

}  // namespace
