/*
 * Answers each API request: Handle picks a handler by method and path, and every handler but the
 * health check runs inside Guard, which logs a StoreError and answers 503. The handlers share
 * State, which holds the options, the pool they take a store from on each call, the per-client
 * submission limit, the table of first asks for today's seed, and the secret the daily seed is
 * made from. The constructor sets up the schema and fetches that secret before any request is
 * answered.
 */
#include "api.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>

#include "base/player_name.h"
#include "base/replay.h"
#include "base/size_limits.h"
#include "board_site.h"
#include "client_key.h"
#include "daily_seed.h"
#include "rate_limit.h"
#include "run_identity.h"
#include "store_pool.h"

namespace scores {
namespace {

constexpr size_t SubmissionBytesMax = static_cast<size_t>(plat::MaxSubmittedReplayBytes);
constexpr int BoardLimitDefault = 100;
constexpr int BoardLimitMax = 1000;
constexpr const char* JsonType = "application/json; charset=utf-8";
constexpr const char* RunsPrefix = "/api/runs/";
constexpr const char* ReplayPrefix = "/runs/";
constexpr const char* ReplaySuffix = ".zqr";

using Json = nlohmann::json;

// dump(-1) writes compact JSON on one line, and with ensure_ascii false any text outside ASCII
// stays UTF-8 rather than becoming escapes.
ApiAnswer Answer(int status, const Json& body) {
    // Anything from outside is in these strings; bytes that are not UTF-8 are replaced rather
    // than allowed to stop the answer.
    return {status, JsonType, body.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

ApiAnswer Refuse(int status, const std::string& message) {
    return Answer(status, {{"error", message}});
}

// verified and daily are always present, as null until the run has them, so every run has the same
// keys.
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

// A client should come back once a run of its own has been played; a run takes seconds to
// minutes.
constexpr int ClientQueueRetrySeconds = 60;
constexpr int QueueFullRetrySeconds = 120;
constexpr const char* BadRunId = "a run's id is a number from 1 to 9223372036854775807";

// The same error body as Refuse, plus a Retry-After header giving the wait in whole seconds.
ApiAnswer RefuseFor(int status, const std::string& message, int retrySeconds) {
    ApiAnswer a = Refuse(status, message);
    a.headers.emplace_back("Retry-After", std::to_string(retrySeconds));
    return a;
}

// Bounds whatever ParseRunId accepts to 1..max; with max 1000, "0" and "1001" both give nothing,
// and the cast cannot overflow.
std::optional<int> SmallNumber(const std::string& text, int max) {
    const auto n = ParseRunId(text);
    if (!n || *n < 1 || *n > max) return std::nullopt;
    return static_cast<int>(*n);
}

// Only the shape is checked: regex_match needs the whole text to match, but a month of 13 passes
// and goes to the store as given.
bool IsDay(const std::string& text) {
    static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
    return std::regex_match(text, day);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The size test comes first, so text.size() - suffix.size() cannot wrap around when the text is
// shorter than the suffix.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The id in /api/runs/ID, or in /runs/ID.zqr; the text between prefix and suffix, checked by
// RunId.
std::optional<std::string> Between(const std::string& path, const std::string& prefix,
                                   const std::string& suffix) {
    // The length test keeps the substr count from wrapping when a short path matches prefix and
    // suffix with overlapping bytes.
    if (!StartsWith(path, prefix) || !EndsWith(path, suffix) ||
        path.size() < prefix.size() + suffix.size()) {
        return std::nullopt;
    }
    std::string inner = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // An id holding a slash is refused, so /api/runs/5/x matches no run route and ends with no
    // answer.
    if (inner.find('/') != std::string::npos) return std::nullopt;
    return inner;
}

// Points into req.query, so it lives only as long as req; a parameter present but empty gives a
// pointer to an empty string, not null.
const std::string* Param(const ApiRequest& req, const std::string& name) {
    const auto it = req.query.find(name);
    return it == req.query.end() ? nullptr : &it->second;
}

}  // namespace

struct Api::State {
    explicit State(const ApiOptions& o)
        : options(o), stores(o.storeUrl), rateLimit(o.submissionsPerMinute) {}

    // Only StoreError is caught; any other exception leaves Handle. The store's message goes to
    // stderr, and the client gets only a general 503.
    template <typename Handler>
    static ApiAnswer Guard(Handler handler) {
        try {
            return handler();
        } catch (const StoreError& e) {
            std::fprintf(stderr, "zq-scores: %s\n", e.what());
            return Refuse(503, "the store is not answering; try again later");
        }
    }

    // Cheapest checks first: the rate limit, keyed by ClientKey so one IPv6 /64 shares a single
    // limit, then the name, then the replay, and only then the store.
    ApiAnswer Submit(const ApiRequest& req) {
        const int64_t now = NowMs();
        const std::string key = ClientKey(req.client);
        if (const int64_t wait = rateLimit.SecondsToWait(key, now); wait > 0) {
            return RefuseFor(429, "too many submissions from this address; try again later",
                             static_cast<int>(wait));
        }
        const std::string* given = Param(req, "name");
        const std::optional<std::string> name = given ? base::BoardName(*given) : std::nullopt;
        // A missing name and an unacceptable one get the same 400.
        if (!name) {
            return Refuse(400, "a name is 1 to " + std::to_string(base::MaxNameCharacters) +
                                   " printable characters, with no invisible or "
                                   "direction-changing ones");
        }
        base::Result<plat::Replay> replay = plat::ParseReplay(req.body);
        if (!replay) return Refuse(400, replay.error());
        NewRun run{
            *name, req.body, Sha256Hex(req.body), SubmittedIdentity(*replay), req.client, key, now,
            {},    {}};
        const std::string today = UtcDay(now);
        // Only a seed equal to today's UTC seed marks a daily run, so a run on yesterday's seed
        // sent after midnight stays unmarked. Example: seed asked for at 09:00, run sent at 09:30,
        // gapMs is 1,800,000; with no ask on record, a run sent at 00:10 gets 600,000.
        if (replay->seed == DailySeed(secret, today)) {
            // Until the client asked for the seed it could only have had it from another; the
            // gap then runs from the start of the day, when the seed first existed.
            run.dailyDate = today;
            run.gapMs = now - dailyAsked.FirstAsked(key, today).value_or(DayStartMs(now));
        }
        const InsertOutcome stored = stores.Take()->Insert(run, options.queueCaps);
        const Json answer = {{"id", stored.id}, {"status", RunStatusName(stored.status)}};
        // QueueFull breaks out of the switch, as would any result not listed, and reaches the 503
        // below.
        switch (stored.result) {
            case InsertResult::Stored:
                return Answer(202, answer);
            case InsertResult::AlreadyStored:
                return Answer(200, answer);
            case InsertResult::TakenByAnother:
                return Answer(409,
                              {{"error", "this run was sent before, under another name, as run " +
                                             std::to_string(stored.id)},
                               {"id", stored.id}});
            case InsertResult::ClientQueueFull:
                return RefuseFor(429,
                                 "this address has " + std::to_string(options.queueCaps.perClient) +
                                     " runs waiting to be played; send more once they are",
                                 ClientQueueRetrySeconds);
            case InsertResult::QueueFull:
                break;
        }
        return RefuseFor(503, "the queue of runs to play is full; try again later",
                         QueueFullRetrySeconds);
    }

    ApiAnswer GetRun(const std::string& idText) {
        const auto id = ParseRunId(idText);
        if (!id) return Refuse(400, BadRunId);
        auto store = stores.Take();
        const auto run = store->Find(*id);
        if (!run) return Refuse(404, "no such run");
        Json body = RunJson(*run);
        const auto rank = store->Rank(*run);
        body["rank"] = rank ? Json(*rank) : Json(nullptr);
        return Answer(200, body);
    }

    // Each parameter present is checked before the store is asked; limit defaults to 100, rules to
    // the configured version, and with no date the whole board is read.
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
        // An empty board is written as [] rather than null.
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
        // Noted before answering, so a later Submit on this seed finds the ask; Note keeps the
        // key's first time of the day.
        dailyAsked.Note(ClientKey(req.client), today, now);
        return Answer(200, {{"date", today}, {"seed", DailySeed(secret, today)}});
    }

    ApiAnswer GetReplay(const std::string& idText) {
        const auto id = ParseRunId(idText);
        if (!id) return Refuse(400, BadRunId);
        const auto replay = stores.Take()->Replay(*id);
        if (!replay) return Refuse(404, "no such run");
        // A run that exists but has an empty stored replay gets 410, kept apart from the 404 for
        // an unknown id.
        if (replay->empty()) {
            return Refuse(410, "the run was rejected, and a rejected run's replay is not kept");
        }
        return {200, "text/plain; charset=utf-8", *replay, {}};
    }

    ApiAnswer Health() {
        // Room for two of the largest submissions, so a front that says it is well can take one.
        stores.Take()->CheckHealth(NowMs(), 2 * SubmissionBytesMax);
        return ApiAnswer{200, "text/plain", "ok\n", {}};
    }

    ApiOptions options;
    StorePool stores;
    SubmissionRateLimit rateLimit;
    DailyAskedTable dailyAsked;
    std::string secret;
};

// The schema comes first; RandomHex(32) gives 64 hex characters offered to the store's Secret,
// whose answer becomes the secret. A failure in either throws out of the constructor.
Api::Api(const ApiOptions& options) : state_(std::make_unique<State>(options)) {
    auto store = state_->stores.Take();
    store->EnsureSchema();
    state_->secret = store->Secret(RandomHex(32));
}

Api::~Api() = default;

// Only POST /api/runs may carry a body; every other method and path gets 0.
size_t Api::BodyBytesAllowed(const std::string& method, const std::string& path) {
    return method == "POST" && path == "/api/runs" ? SubmissionBytesMax : 0;
}

std::optional<ApiAnswer> Api::Handle(const ApiRequest& req) {
    State& s = *state_;
    // A POST to any other path gets no answer, leaving it to the front.
    if (req.method == "POST") {
        if (req.path == "/api/runs") return State::Guard([&] { return s.Submit(req); });
        return std::nullopt;
    }
    if (req.method != "GET" && req.method != "HEAD") return std::nullopt;
    if (req.path == "/api/board") return State::Guard([&] { return s.GetBoard(req); });
    if (req.path == "/api/daily") return State::Guard([&] { return s.GetDaily(req); });
    // Outside Guard, so the store's own message reaches the caller in a plain-text 503.
    if (req.path == "/healthz") {
        // A front whose store cannot be read and written is taken out of a balancer's rotation.
        try {
            return s.Health();
        } catch (const StoreError& e) {
            return ApiAnswer{503, "text/plain", std::string(e.what()) + "\n", {}};
        }
    }
    // The exact routes above are tried first; an empty suffix makes this any path under
    // /api/runs/, while a bare /api/runs matches nothing here.
    if (const auto id = Between(req.path, RunsPrefix, "")) {
        return State::Guard([&] { return s.GetRun(*id); });
    }
    if (const auto id = Between(req.path, ReplayPrefix, ReplaySuffix)) {
        return State::Guard([&] { return s.GetReplay(*id); });
    }
    // Site files match by exact path only, and their content is copied into each answer.
    for (const SiteFile& file : BoardSiteFiles()) {
        if (req.path == file.path) return ApiAnswer{200, file.type, std::string(file.content), {}};
    }
    return std::nullopt;
}

}  // namespace scores
