#include "host/run_sending.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/size_limits.h"
#include "base/text_escape.h"
#include "outside/http_client.h"
#include "platform/stopwatch.h"

namespace {

using Json = nlohmann::json;

constexpr long RequestTimeoutSeconds = 30;
constexpr int PollIntervalMs = 500;
// A full play-through is verified in seconds; a queue of many runs may take minutes.
constexpr int VerdictWaitSeconds = 300;
constexpr long HttpConflict = 409;
constexpr long HttpTooManyRequests = 429;
constexpr long HttpServiceUnavailable = 503;

std::string Api(const std::string& server, const std::string& path) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

// Text from the server, as a message may show it.
std::string Shown(const std::string& text) {
    return plat::QuotedForMessage(text, plat::QuotedPathBytesShown);
}

// The answer's JSON object, or nothing when the body is not one.
Json ObjectOf(const std::string& body) {
    Json j = Json::parse(body, nullptr, false);
    return j.is_object() ? j : Json();
}

// A field that should be text; empty when it is absent or not text.
std::string TextOf(const Json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

std::string ErrorOf(const outside::HttpAnswer& answer) {
    const std::string error = TextOf(ObjectOf(answer.body), "error");
    return error.empty() ? "the server answered " + std::to_string(answer.status) : error;
}

base::Result<outside::HttpAnswer> Ask(outside::HttpMethod method, const std::string& url,
                                      const std::string& body) {
    return outside::HttpRequest(method, url, body, RequestTimeoutSeconds,
                                static_cast<size_t>(plat::MaxServerAnswerBytes));
}

int64_t NumberOr(const Json& j, const char* key, int64_t fallback) {
    return j.contains(key) && j[key].is_number_integer() ? j[key].get<int64_t>() : fallback;
}

// The wait a busy server asks for: Retry-After as a number of seconds. An HTTP date, or a
// number too large to be meant, gives none.
std::optional<int> RetryAfterSeconds(const std::string& header) {
    constexpr size_t MaxDigits = 6;  // up to 11 days
    if (header.empty() || header.size() > MaxDigits) return std::nullopt;
    int seconds = 0;
    for (const char c : header) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    return seconds;
}

// The server's queue is full (429 for this address, 503 for all): not a verdict on the run.
bool IsBusy(const outside::HttpAnswer& answer) {
    return answer.status == HttpTooManyRequests || answer.status == HttpServiceUnavailable;
}

SendOutcome PrintBusy(const outside::HttpAnswer& answer) {
    const std::optional<int> seconds = RetryAfterSeconds(answer.retryAfter);
    const std::string when = seconds ? "in " + std::to_string(*seconds) + " s" : "later";
    std::printf("busy: the server is busy; try again %s (%s)\n", when.c_str(),
                Shown(ErrorOf(answer)).c_str());
    return SendOutcome::Busy;
}

// A refusal of the run as sent: another player's run (409), a busy server, or any other refusal.
SendOutcome PrintRefusal(const outside::HttpAnswer& answer) {
    if (answer.status == HttpConflict) {
        std::printf("sent by another player first: %s\n", Shown(ErrorOf(answer)).c_str());
        return SendOutcome::SentByAnother;
    }
    if (IsBusy(answer)) return PrintBusy(answer);
    std::printf("rejected: %s\n", Shown(ErrorOf(answer)).c_str());
    return SendOutcome::Rejected;
}

// The run's final word: verified, rejected, or not judged yet (the server's machine failed at it
// several times; an operator has it tried again, and the board shows it once it is judged).
std::optional<SendOutcome> PrintVerdict(int64_t id, const Json& run) {
    const std::string status = TextOf(run, "status");
    if (status == "verified") {
        const Json rank = run.contains("rank") ? run["rank"] : Json();
        std::printf("verified: score %" PRId64 ", stage %" PRId64 ", rank %s\n",
                    NumberOr(run, "score", 0), NumberOr(run, "stage", 0),
                    rank.is_number_integer() ? std::to_string(rank.get<int64_t>()).c_str() : "-");
        return SendOutcome::Verified;
    }
    if (status == "rejected") {
        const std::string reason = TextOf(run, "reason");
        std::printf("rejected: %s\n", Shown(reason.empty() ? "no reason given" : reason).c_str());
        return SendOutcome::Rejected;
    }
    if (status == "unjudged") {
        std::printf("not judged yet: the server could not judge run %" PRId64
                    "; it will be tried again (this is not a rejection)\n",
                    id);
        return SendOutcome::NotJudgedYet;
    }
    return std::nullopt;
}

}  // namespace

SendOutcome SendRun(const std::string& server, const std::string& name,
                    const std::string& replayText) {
    const auto posted = Ask(outside::HttpMethod::Post,
                            Api(server, "/api/runs?name=" + outside::UrlEncoded(name)), replayText);
    if (!posted) {
        std::fprintf(stderr, "zq: cannot reach the score server %s: %s\n", Shown(server).c_str(),
                     posted.error().c_str());
        return SendOutcome::Unreachable;
    }
    // 202: a new run; 200: this player sent the same run before, and it is that run.
    if (posted->status != 200 && posted->status != 202) return PrintRefusal(*posted);
    const Json accepted = ObjectOf(posted->body);
    if (!accepted.contains("id") || !accepted["id"].is_number_integer()) {
        std::fprintf(stderr, "zq: the score server %s gave no run id\n", Shown(server).c_str());
        return SendOutcome::Unreachable;
    }
    const int64_t id = accepted["id"].get<int64_t>();
    const std::string runUrl = Api(server, "/api/runs/" + std::to_string(id));
    plat::Stopwatch waited;
    for (;;) {
        const auto asked = Ask(outside::HttpMethod::Get, runUrl, "");
        if (!asked) {
            std::fprintf(stderr,
                         "zq: lost the score server while waiting for run %" PRId64 ": %s\n", id,
                         asked.error().c_str());
            return SendOutcome::Unreachable;
        }
        // A store that is busy for a moment says when to ask again; the run stays queued.
        int waitMs = PollIntervalMs;
        if (IsBusy(*asked)) {
            waitMs = std::max(waitMs, 1000 * RetryAfterSeconds(asked->retryAfter).value_or(1));
        } else {
            const Json run = ObjectOf(asked->body);
            if (asked->status != 200 || run.is_null()) {
                std::fprintf(stderr, "zq: the score server cannot show run %" PRId64 ": %s\n", id,
                             Shown(ErrorOf(*asked)).c_str());
                return SendOutcome::Unreachable;
            }
            const std::string status = TextOf(run, "status");
            if (status != "queued") {
                if (const std::optional<SendOutcome> verdict = PrintVerdict(id, run))
                    return *verdict;
                std::fprintf(stderr,
                             "zq: the score server gives run %" PRId64
                             " a status this game does not know: %s\n",
                             id, Shown(status).c_str());
                return SendOutcome::Unreachable;
            }
        }
        const int leftMs = 1000 * VerdictWaitSeconds - static_cast<int>(waited.Seconds() * 1000);
        if (leftMs <= 0) {
            std::fprintf(stderr,
                         "zq: no verdict on run %" PRId64 " after %d s; it stays queued: %s\n", id,
                         VerdictWaitSeconds, Shown(runUrl).c_str());
            return SendOutcome::Unreachable;
        }
        outside::WaitBeforeAsking(std::min(waitMs, leftMs));
    }
}

base::Result<uint32_t> FetchDailySeed(const std::string& server) {
    const auto asked = Ask(outside::HttpMethod::Get, Api(server, "/api/daily"), "");
    if (!asked) return base::Fail("cannot reach the score server: " + asked.error());
    if (asked->status != 200) return base::Fail(ErrorOf(*asked));
    const Json daily = ObjectOf(asked->body);
    if (!daily.contains("seed") || !daily["seed"].is_number_unsigned() ||
        daily["seed"].get<uint64_t>() > UINT32_MAX) {
        return base::Fail("the score server's answer has no seed");
    }
    return static_cast<uint32_t>(daily["seed"].get<uint64_t>());
}

base::Result<BoardRun> FetchDailyBestRun(const std::string& server, int rules) {
    const auto asked = Ask(outside::HttpMethod::Get, Api(server, "/api/daily"), "");
    if (!asked) return base::Fail("cannot reach the score server: " + asked.error());
    if (asked->status != 200) return base::Fail(ErrorOf(*asked));
    const std::string day = TextOf(ObjectOf(asked->body), "date");
    // The server writes the day as YYYY-MM-DD; anything else is not put into a request.
    const bool isDay = day.size() == 10 && std::all_of(day.begin(), day.end(), [](char c) {
                           return (c >= '0' && c <= '9') || c == '-';
                       });
    if (!isDay) return base::Fail("the score server's answer has no date");
    const auto board =
        Ask(outside::HttpMethod::Get,
            Api(server, "/api/board?limit=1&rules=" + std::to_string(rules) + "&date=" + day), "");
    if (!board) return base::Fail("cannot reach the score server: " + board.error());
    if (board->status != 200) return base::Fail(ErrorOf(*board));
    const Json runs = ObjectOf(board->body).value("runs", Json());
    if (!runs.is_array() || runs.empty()) {
        return base::Fail("no run of today's daily challenge (" + day + ") is verified yet");
    }
    const Json& best = runs[0];
    const int64_t id = NumberOr(best, "id", 0);
    if (id <= 0) return base::Fail("the score server's board names no run");
    const auto replay =
        Ask(outside::HttpMethod::Get, Api(server, "/runs/" + std::to_string(id) + ".zqr"), "");
    if (!replay) return base::Fail("cannot reach the score server: " + replay.error());
    if (replay->status != 200) return base::Fail(ErrorOf(*replay));
    return BoardRun{TextOf(best, "name"), replay->body};
}
