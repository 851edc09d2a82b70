#include "http_front.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>

#include "api.h"

namespace scores {
namespace {

httplib::Server* runningServer = nullptr;

void StopServer(int) {
    if (runningServer != nullptr) runningServer->stop();
}

ApiRequest ReadRequest(const httplib::Request& req) {
    ApiRequest out{req.method, req.path, {}, req.remote_addr, {}};
    for (const auto& [key, value] : req.params) out.query.emplace(key, value);
    return out;
}

void Send(const ApiAnswer& answer, httplib::Response& res) {
    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) res.set_header(key, value);
    res.set_content(answer.body, answer.contentType);
}

void Route(httplib::Server& server, Api& api) {
    // The body is read here, not by the library: it would read a body sent as a form (curl's and
    // many clients' default type) as form fields, and refuse one over 8 KiB.
    server.Post(".*", [&api](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& read) {
        ApiRequest request = ReadRequest(req);
        const size_t allowed = Api::BodyBytesAllowed(req.method, req.path);
        const bool whole = read([&request, allowed](const char* data, size_t length) {
            request.body.append(data, length);
            return request.body.size() <= allowed;
        });
        if (!whole || request.body.size() > allowed) {
            res.status = 413;
            res.set_content("{\"error\":\"a replay is at most 1 MiB\"}",
                            "application/json; charset=utf-8");
            return;
        }
        if (const auto answer = api.Handle(request)) return Send(*answer, res);
        res.status = 404;
    });
    server.Get(".*", [&api](const httplib::Request& req, httplib::Response& res) {
        if (const auto answer = api.Handle(ReadRequest(req))) return Send(*answer, res);
        res.status = 404;
    });
}

}  // namespace

int RunFront(const FrontOptions& options) {
    Api api({options.storeUrl, options.rulesVersion, options.submissionsPerMinute});
    httplib::Server server;
    server.set_payload_max_length(Api::BodyBytesAllowed("POST", "/api/runs"));
    const int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    Route(server, api);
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
