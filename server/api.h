// The score board's API as plain values: a request in, an answer out. What reads requests off the
// network (the HTTP front) and what they mean (here) are kept apart, so each can be tested and
// changed on its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runs_store.h"

namespace scores {

struct ApiOptions {
    std::string storeUrl;
    int rulesVersion = 1;
    int submissionsPerMinute = 30;
    // Runs waiting to be played, per client and in all, past which a submission is refused.
    QueueCaps queueCaps;
};

// A request as the front read it: the path already split from its query and percent-decoded,
// the query's parameters decoded, and the client's address as the front established it.
struct ApiRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::string client;
    std::string body;
};

struct ApiAnswer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class Api {
   public:
    explicit Api(const ApiOptions& options);
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // The answer to a request on one of the API's routes, or none when no route of the API takes
    // this method and path (the front then serves its own files or answers 404). Safe to call from
    // many threads at once.
    std::optional<ApiAnswer> Handle(const ApiRequest& request);

    // The most bytes a request's body may hold on this method and path: a route that takes no
    // body takes 0. The front refuses a longer one before reading it.
    static size_t BodyBytesAllowed(const std::string& method, const std::string& path);

   private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace scores
