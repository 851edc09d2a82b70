#include "host/run_sending.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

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

std::string ErrorOf(const outside::HttpAnswer& answer) {
    const Json j = ObjectOf(answer.body);
    if (j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
    return "the server answered " + std::to_string(answer.status);
}

base::Result<outside::HttpAnswer> Ask(outside::HttpMethod method, const std::string& url,
                                      const std::string& body) {
    return outside::HttpRequest(method, url, body, RequestTimeoutSeconds,
                                static_cast<size_t>(plat::MaxServerAnswerBytes));
}

int64_t NumberOr(const Json& j, const char* key, int64_t fallback) {
    return j.contains(key) && j[key].is_number_integer() ? j[key].get<int64_t>() : fallback;
}

SendOutcome PrintVerdict(const Json& run) {
    const std::string status = run.value("status", "");
    if (status == "verified") {
        const Json rank = run.contains("rank") ? run["rank"] : Json();
        std::printf("verified: score %" PRId64 ", stage %" PRId64 ", rank %s\n",
                    NumberOr(run, "score", 0), NumberOr(run, "stage", 0),
                    rank.is_number_integer() ? std::to_string(rank.get<int64_t>()).c_str() : "-");
        return SendOutcome::Verified;
    }
    const std::string reason = run.contains("reason") && run["reason"].is_string()
                                   ? run["reason"].get<std::string>()
                                   : std::string("no reason given");
    std::printf("rejected: %s\n", Shown(reason).c_str());
    return SendOutcome::Rejected;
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
    if (posted->status != 200 && posted->status != 202) {
        std::printf("rejected: %s\n", Shown(ErrorOf(*posted)).c_str());
        return SendOutcome::Rejected;
    }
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
        const Json run = ObjectOf(asked->body);
        if (asked->status != 200 || run.is_null()) {
            std::fprintf(stderr, "zq: the score server cannot show run %" PRId64 ": %s\n", id,
                         Shown(ErrorOf(*asked)).c_str());
            return SendOutcome::Unreachable;
        }
        if (run.value("status", "") != "queued") return PrintVerdict(run);
        if (waited.Seconds() >= VerdictWaitSeconds) {
            std::fprintf(stderr,
                         "zq: no verdict on run %" PRId64 " after %d s; it stays queued: %s\n", id,
                         VerdictWaitSeconds, Shown(runUrl).c_str());
            return SendOutcome::Unreachable;
        }
        outside::WaitBeforeAsking(PollIntervalMs);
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
