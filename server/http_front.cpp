#include "http_front.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <thread>

#include "base/replay.h"
#include "board_site.h"
#include "daily_seed.h"
#include "name_check.h"
#include "rate_limit.h"
#include "store_pool.h"

namespace scores {
namespace {

constexpr size_t BodyBytesMax = 1024 * 1024;
constexpr int BoardLimitDefault = 100;
constexpr int BoardLimitMax = 1000;
constexpr const char* JsonType = "application/json; charset=utf-8";

using Json = nlohmann::json;

httplib::Server* runningServer = nullptr;

void StopServer(int) {
    if (runningServer != nullptr) runningServer->stop();
}

void Answer(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    // Anything from outside is in these strings; bytes that are not UTF-8 are replaced rather
    // than allowed to stop the answer.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), JsonType);
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
    Answer(res, status, {{"error", message}});
}

Json RunJson(const RunRecord& r) {
    Json j = {
        {"id", r.id},          {"name", r.name},     {"status", RunStatusName(r.status)},
        {"score", r.score},    {"stage", r.stage},   {"passes", r.passes},
        {"rules", r.rules},    {"reason", r.reason}, {"submitted", UtcTimestamp(r.submittedMs)},
        {"verified", nullptr}, {"daily", nullptr},   {"fasterThanPlay", r.fasterThanPlay}};
    if (r.verifiedMs) j["verified"] = UtcTimestamp(*r.verifiedMs);
    if (r.dailyDate) j["daily"] = *r.dailyDate;
    return j;
}

// A run id as the client wrote it: digits only, and small enough to be one.
std::optional<int64_t> RunId(const std::string& text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoll(text);
}

std::optional<int> SmallNumber(const std::string& text, int max) {
    const auto n = RunId(text);
    if (!n || *n < 1 || *n > max) return std::nullopt;
    return static_cast<int>(*n);
}

bool IsDay(const std::string& text) {
    static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
    return std::regex_match(text, day);
}

class Front {
   public:
    explicit Front(const FrontOptions& options)
        : options_(options), stores_(options.storeUrl), rateLimit_(options.submissionsPerMinute) {
        auto store = stores_.Take();
        store->EnsureSchema();
        secret_ = store->Secret(RandomHex(32));
    }

    void Route(httplib::Server& server) {
        // The body is read here, not by the library: it would read a body sent as a form
        // (curl's and many clients' default type) as form fields, and refuse one over 8 KiB.
        server.Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& read) {
            std::string body;
            const bool whole = read([&body](const char* data, size_t length) {
                body.append(data, length);
                return body.size() <= BodyBytesMax;
            });
            if (!whole || body.size() > BodyBytesMax) {
                return Refuse(res, 413, "a replay is at most 1 MiB");
            }
            Guard(res, [&] { Submit(req, body, res); });
        });
        server.Get(R"(/api/runs/([^/]+))",
                   [this](const auto& req, auto& res) { Guard(res, [&] { GetRun(req, res); }); });
        server.Get("/api/board",
                   [this](const auto& req, auto& res) { Guard(res, [&] { GetBoard(req, res); }); });
        server.Get("/api/daily",
                   [this](const auto& req, auto& res) { Guard(res, [&] { GetDaily(req, res); }); });
        server.Get(R"(/runs/([^/]+)\.zqr)", [this](const auto& req, auto& res) {
            Guard(res, [&] { GetReplay(req, res); });
        });
        server.Get("/healthz",
                   [](const auto&, auto& res) { res.set_content("ok\n", "text/plain"); });
        for (const SiteFile& file : BoardSiteFiles()) {
            server.Get(file.path, [&file](const auto&, auto& res) {
                res.set_content(std::string(file.content), file.type);
            });
        }
    }

   private:
    template <typename Handler>
    static void Guard(httplib::Response& res, Handler handler) {
        try {
            handler();
        } catch (const StoreError& e) {
            std::fprintf(stderr, "zq-scores: %s\n", e.what());
            Refuse(res, 503, "the store is not answering; try again later");
        }
    }

    void Submit(const httplib::Request& req, const std::string& body, httplib::Response& res) {
        const int64_t now = NowMs();
        if (const int64_t wait = rateLimit_.SecondsToWait(req.remote_addr, now); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            Refuse(res, 429, "too many submissions from this address; try again later");
            return;
        }
        const std::string name = req.get_param_value("name");
        if (!IsAcceptableName(name)) {
            Refuse(res, 400, "a name is 1 to 24 printable characters");
            return;
        }
        base::Result<plat::Replay> replay = plat::ParseReplay(body);
        if (!replay) {
            Refuse(res, 400, replay.error());
            return;
        }
        NewRun run{name, body, Sha256Hex(body), req.remote_addr, now, {}, {}};
        const std::string today = UtcDay(now);
        auto store = stores_.Take();
        if (replay->seed == DailySeed(secret_, today)) {
            // Until the address asked for the seed it could only have had it from another; the
            // gap then runs from the start of the day, when the seed first existed.
            run.dailyDate = today;
            run.gapMs =
                now - store->DailyFirstSeen(req.remote_addr, today).value_or(DayStartMs(now));
        }
        const InsertOutcome stored = store->Insert(run);
        Answer(res, stored.alreadyStored ? 200 : 202,
               {{"id", stored.id}, {"status", RunStatusName(stored.status)}});
    }

    void GetRun(const httplib::Request& req, httplib::Response& res) {
        const auto id = RunId(req.matches[1]);
        auto store = stores_.Take();
        const auto run = id ? store->Find(*id) : std::nullopt;
        if (!run) return Refuse(res, 404, "no such run");
        Json body = RunJson(*run);
        const auto rank = store->Rank(*id);
        body["rank"] = rank ? Json(*rank) : Json(nullptr);
        Answer(res, 200, body);
    }

    void GetBoard(const httplib::Request& req, httplib::Response& res) {
        int limit = BoardLimitDefault;
        int rules = options_.rulesVersion;
        std::optional<std::string> day;
        if (req.has_param("limit")) {
            const auto n = SmallNumber(req.get_param_value("limit"), BoardLimitMax);
            if (!n) return Refuse(res, 400, "limit is a number from 1 to 1000");
            limit = *n;
        }
        if (req.has_param("rules")) {
            const auto n = SmallNumber(req.get_param_value("rules"), 1'000'000);
            if (!n) return Refuse(res, 400, "rules is a positive number");
            rules = *n;
        }
        if (req.has_param("date")) {
            day = req.get_param_value("date");
            if (!IsDay(*day)) return Refuse(res, 400, "date is YYYY-MM-DD");
        }
        Json runs = Json::array();
        for (const RunRecord& r : stores_.Take()->Board(rules, limit, day))
            runs.push_back(RunJson(r));
        Json body = {{"rules", rules}, {"runs", runs}};
        if (day) body["date"] = *day;
        Answer(res, 200, body);
    }

    void GetDaily(const httplib::Request& req, httplib::Response& res) {
        const int64_t now = NowMs();
        const std::string today = UtcDay(now);
        stores_.Take()->NoteDailySeen(req.remote_addr, today, now);
        Answer(res, 200, {{"date", today}, {"seed", DailySeed(secret_, today)}});
    }

    void GetReplay(const httplib::Request& req, httplib::Response& res) {
        const auto id = RunId(req.matches[1]);
        const auto replay = id ? stores_.Take()->Replay(*id) : std::nullopt;
        if (!replay) return Refuse(res, 404, "no such run");
        res.set_content(*replay, "text/plain; charset=utf-8");
    }

    FrontOptions options_;
    StorePool stores_;
    SubmissionRateLimit rateLimit_;
    std::string secret_;
};

}  // namespace

int RunFront(const FrontOptions& options) {
    Front front(options);
    httplib::Server server;
    server.set_payload_max_length(BodyBytesMax);
    const int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    front.Route(server);
    if (!options.siteDir.empty() && !server.set_mount_point("/play", options.siteDir)) {
        std::fprintf(stderr, "zq-scores: --site %s is not a folder\n", options.siteDir.c_str());
        return 2;
    }
    if (!server.bind_to_port(options.host.c_str(), options.port)) {
        std::fprintf(stderr, "zq-scores: cannot listen on %s:%d\n", options.host.c_str(),
                     options.port);
        return 1;
    }
    runningServer = &server;
    std::signal(SIGTERM, StopServer);
    std::signal(SIGINT, StopServer);
    std::printf("zq-scores: serving on http://%s:%d/\n", options.host.c_str(), options.port);
    std::fflush(stdout);
    server.listen_after_bind();
    runningServer = nullptr;
    return 0;
}

}  // namespace scores
