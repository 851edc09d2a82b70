#include "api.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>

#include "base/replay.h"
#include "board_site.h"
#include "daily_seed.h"
#include "name_check.h"
#include "rate_limit.h"
#include "store_pool.h"

namespace scores {
namespace {

constexpr size_t SubmissionBytesMax = 1024 * 1024;
constexpr int BoardLimitDefault = 100;
constexpr int BoardLimitMax = 1000;
constexpr const char* JsonType = "application/json; charset=utf-8";
constexpr const char* RunsPrefix = "/api/runs/";
constexpr const char* ReplayPrefix = "/runs/";
constexpr const char* ReplaySuffix = ".zqr";

using Json = nlohmann::json;

ApiAnswer Answer(int status, const Json& body) {
    // Anything from outside is in these strings; bytes that are not UTF-8 are replaced rather
    // than allowed to stop the answer.
    return {status, JsonType, body.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

ApiAnswer Refuse(int status, const std::string& message) {
    return Answer(status, {{"error", message}});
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

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The id in /api/runs/ID, or in /runs/ID.zqr; the text between prefix and suffix, checked by
// RunId.
std::optional<std::string> Between(const std::string& path, const std::string& prefix,
                                   const std::string& suffix) {
    if (!StartsWith(path, prefix) || !EndsWith(path, suffix) ||
        path.size() < prefix.size() + suffix.size()) {
        return std::nullopt;
    }
    std::string inner = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (inner.find('/') != std::string::npos) return std::nullopt;
    return inner;
}

const std::string* Param(const ApiRequest& req, const std::string& name) {
    const auto it = req.query.find(name);
    return it == req.query.end() ? nullptr : &it->second;
}

}  // namespace

struct Api::State {
    explicit State(const ApiOptions& o)
        : options(o), stores(o.storeUrl), rateLimit(o.submissionsPerMinute) {}

    template <typename Handler>
    static ApiAnswer Guard(Handler handler) {
        try {
            return handler();
        } catch (const StoreError& e) {
            std::fprintf(stderr, "zq-scores: %s\n", e.what());
            return Refuse(503, "the store is not answering; try again later");
        }
    }

    ApiAnswer Submit(const ApiRequest& req) {
        const int64_t now = NowMs();
        if (const int64_t wait = rateLimit.SecondsToWait(req.client, now); wait > 0) {
            ApiAnswer a = Refuse(429, "too many submissions from this address; try again later");
            a.headers.emplace_back("Retry-After", std::to_string(wait));
            return a;
        }
        const std::string* name = Param(req, "name");
        if (name == nullptr || !IsAcceptableName(*name)) {
            return Refuse(400, "a name is 1 to 24 printable characters");
        }
        base::Result<plat::Replay> replay = plat::ParseReplay(req.body);
        if (!replay) return Refuse(400, replay.error());
        NewRun run{*name, req.body, Sha256Hex(req.body), req.client, now, {}, {}};
        const std::string today = UtcDay(now);
        auto store = stores.Take();
        if (replay->seed == DailySeed(secret, today)) {
            // Until the address asked for the seed it could only have had it from another; the
            // gap then runs from the start of the day, when the seed first existed.
            run.dailyDate = today;
            run.gapMs = now - store->DailyFirstSeen(req.client, today).value_or(DayStartMs(now));
        }
        const InsertOutcome stored = store->Insert(run);
        return Answer(stored.alreadyStored ? 200 : 202,
                      {{"id", stored.id}, {"status", RunStatusName(stored.status)}});
    }

    ApiAnswer GetRun(const std::string& idText) {
        const auto id = RunId(idText);
        auto store = stores.Take();
        const auto run = id ? store->Find(*id) : std::nullopt;
        if (!run) return Refuse(404, "no such run");
        Json body = RunJson(*run);
        const auto rank = store->Rank(*id);
        body["rank"] = rank ? Json(*rank) : Json(nullptr);
        return Answer(200, body);
    }

    ApiAnswer GetBoard(const ApiRequest& req) {
        int limit = BoardLimitDefault;
        int rules = options.rulesVersion;
        std::optional<std::string> day;
        if (const std::string* text = Param(req, "limit")) {
            const auto n = SmallNumber(*text, BoardLimitMax);
            if (!n) return Refuse(400, "limit is a number from 1 to 1000");
            limit = *n;
        }
        if (const std::string* text = Param(req, "rules")) {
            const auto n = SmallNumber(*text, 1'000'000);
            if (!n) return Refuse(400, "rules is a positive number");
            rules = *n;
        }
        if (const std::string* text = Param(req, "date")) {
            day = *text;
            if (!IsDay(*day)) return Refuse(400, "date is YYYY-MM-DD");
        }
        Json runs = Json::array();
        for (const RunRecord& r : stores.Take()->Board(rules, limit, day))
            runs.push_back(RunJson(r));
        Json body = {{"rules", rules}, {"runs", runs}};
        if (day) body["date"] = *day;
        return Answer(200, body);
    }

    ApiAnswer GetDaily(const ApiRequest& req) {
        const int64_t now = NowMs();
        const std::string today = UtcDay(now);
        stores.Take()->NoteDailySeen(req.client, today, now);
        return Answer(200, {{"date", today}, {"seed", DailySeed(secret, today)}});
    }

    ApiAnswer GetReplay(const std::string& idText) {
        const auto id = RunId(idText);
        const auto replay = id ? stores.Take()->Replay(*id) : std::nullopt;
        if (!replay) return Refuse(404, "no such run");
        return {200, "text/plain; charset=utf-8", *replay, {}};
    }

    ApiOptions options;
    StorePool stores;
    SubmissionRateLimit rateLimit;
    std::string secret;
};

Api::Api(const ApiOptions& options) : state_(std::make_unique<State>(options)) {
    auto store = state_->stores.Take();
    store->EnsureSchema();
    state_->secret = store->Secret(RandomHex(32));
}

Api::~Api() = default;

size_t Api::BodyBytesAllowed(const std::string& method, const std::string& path) {
    return method == "POST" && path == "/api/runs" ? SubmissionBytesMax : 0;
}

std::optional<ApiAnswer> Api::Handle(const ApiRequest& req) {
    State& s = *state_;
    if (req.method == "POST") {
        if (req.path == "/api/runs") return State::Guard([&] { return s.Submit(req); });
        return std::nullopt;
    }
    if (req.method != "GET" && req.method != "HEAD") return std::nullopt;
    if (req.path == "/api/board") return State::Guard([&] { return s.GetBoard(req); });
    if (req.path == "/api/daily") return State::Guard([&] { return s.GetDaily(req); });
    if (req.path == "/healthz") return ApiAnswer{200, "text/plain", "ok\n", {}};
    if (const auto id = Between(req.path, RunsPrefix, "")) {
        return State::Guard([&] { return s.GetRun(*id); });
    }
    if (const auto id = Between(req.path, ReplayPrefix, ReplaySuffix)) {
        return State::Guard([&] { return s.GetReplay(*id); });
    }
    for (const SiteFile& file : BoardSiteFiles()) {
        if (req.path == file.path) return ApiAnswer{200, file.type, std::string(file.content), {}};
    }
    return std::nullopt;
}

}  // namespace scores
