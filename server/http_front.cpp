// The front on libmicrohttpd, in its own polling threads (epoll): a connection that is slow to
// send its request holds no thread, only its few KiB of memory, so a crowd of slow clients
// cannot starve the rest (a pool of blocking threads, one per connection being read, could not
// drop one without holding a thread for it). What the library does not bound, the front does:
//   - the head: the library's per-connection memory (HeadMemoryBytes) bounds its size (the
//     library answers 431 past it), the front its count of headers (431);
//   - the body: refused in the first call for its request, before any of it is read (413, and
//     the connection closed), from its declared length or, sent in chunks, as it arrives (see
//     RefuseMidBody);
//   - the time: the library's timeout ends a connection that sends nothing, and the connection
//     table (http_connections.h) ends one whose head or body is not complete by its deadline
//     however slowly it keeps sending;
//   - the connections of one client key, refused as they are accepted past their share.
// Pipelined requests on one connection are answered in order: the library reads the next
// request only once the previous answer is sent.
// The front reads the request target itself (http_request_text.h): a NUL or other control byte
// in the decoded path is refused, where the library would end the path there.
// The library sets TCP_NODELAY on every socket it accepts (and writes an answer held in memory,
// head and body, in one call): a file's answer, its head and then the file, does not wait for the
// client's delayed acknowledgement (front_test.py's kept-alive case fails without it).
#include "http_front.h"

#include <microhttpd.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include "api.h"
#include "http_connections.h"
#include "http_listen.h"
#include "http_request_text.h"
#include "site_files.h"

namespace scores {
namespace {

using Clock = ConnectionTable::Clock;

// Large enough for any browser's head (cookies included), small enough that many connections
// cost little: a head that does not fit is refused by the library with 431.
constexpr size_t HeadMemoryBytes = 32 * 1024;
constexpr unsigned HeadersMax = 64;
constexpr auto HeadTime = std::chrono::seconds(10);
// A whole replay (1 MiB) at 40 KB/s.
constexpr auto BodyTime = std::chrono::seconds(30);
// A connection that sends or reads nothing for this long is closed by the library.
constexpr unsigned IdleSeconds = 15;
// After SIGTERM, requests in flight may finish for this long; the front then exits.
constexpr auto FinishTime = std::chrono::milliseconds(4000);

constexpr const char* JsonType = "application/json; charset=utf-8";
constexpr const char* PlayPrefix = "/play/";

struct Request {
    bool headSeen = false;
    std::string rawTarget;
    std::string method;
    std::string path;  // decoded; the raw path when it could not be
    std::string client;
    std::string body;
    size_t bodyAllowed = 0;
    bool bodyRefused = false;
    int status = 0;  // 0 until the front queued an answer
    // The answer was written by the front itself, not by the library (RefuseMidBody).
    bool writtenByFront = false;
    // The connection closes after this request's answer (asked by the client, or a refusal).
    bool lastOnConnection = false;
    uint64_t bytes = 0;
    Clock::time_point started;
};

struct Connection {
    ConnectionTable::Entry* entry = nullptr;
    std::string peer;
    Request request;
};

struct Front {
    Api api;
    ConnectionTable connections;
    std::optional<SiteFolder> site;
    std::set<std::string> trustedProxies;
    std::atomic<int> inFlight{0};

    Front(const FrontOptions& o, std::set<std::string> proxies)
        : api({o.storeUrl, o.rulesVersion, o.submissionsPerMinute, o.queueCaps}),
          connections(o.connectionsPerClient, proxies),
          trustedProxies(std::move(proxies)) {}
};

struct Answer {
    int status = 200;
    MHD_Response* response = nullptr;
    uint64_t bytes = 0;
};

MHD_Response* TextResponse(const std::string& body, const std::string& type) {
    MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
    return r;
}

Answer ErrorAnswer(int status, const std::string& message) {
    const std::string body = "{\"error\":\"" + message + "\"}";
    return {status, TextResponse(body, JsonType), body.size()};
}

// Sends an answer; `close` ends the connection after it (a request whose body is not read).
MHD_Result Queue(MHD_Connection* connection, Request& request, Answer answer, bool close) {
    MHD_add_response_header(answer.response, "X-Content-Type-Options", "nosniff");
    if (close) {
        MHD_add_response_header(answer.response, MHD_HTTP_HEADER_CONNECTION, "close");
        request.lastOnConnection = true;
    }
    request.status = answer.status;
    request.bytes = answer.bytes;
    const MHD_Result queued = MHD_queue_response(connection, answer.status, answer.response);
    MHD_destroy_response(answer.response);
    return queued;
}

// A body sent in chunks that passes its ceiling: 413, written on the socket by the front itself,
// then the connection closed. libmicrohttpd 0.9.75 takes no answer while a body is being read
// (MHD_queue_response fails until the whole request is in), and reading the rest of a body
// without end is what the ceiling is for. The library writes nothing meanwhile (it answers a
// connection's requests one at a time, and a 100 Continue goes before the body), so the answer
// is the socket's only bytes in flight; the write side is then shut so the client reads the
// answer and its end before the connection is closed.
void RefuseMidBody(ConnectionTable::Entry* entry, Request& request) {
    const std::string body = "{\"error\":\"a replay is at most 1 MiB\"}";
    const std::string head =
        std::string("HTTP/1.1 413 ") + MHD_get_reason_phrase_for(413) +
        "\r\nConnection: close\r\nContent-Type: " + JsonType +
        "\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n";
    const std::string answer = head + body;
    request.status = 413;
    if (entry->watchFd < 0) return;
    const ssize_t sent =
        send(entry->watchFd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    request.writtenByFront = sent == static_cast<ssize_t>(answer.size());
    request.bytes = request.writtenByFront ? body.size() : 0;
    shutdown(entry->watchFd, SHUT_WR);
}

// A body the front holds in memory, or its one asked-for range.
Answer WithRange(int status, const std::string& body, const std::string& type, const char* range) {
    const auto part = range != nullptr ? SingleRange(range, body.size()) : std::nullopt;
    if (!part) {
        Answer a{status, TextResponse(body, type), body.size()};
        MHD_add_response_header(a.response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
        return a;
    }
    Answer a{206, TextResponse(body.substr(part->first, part->length), type), part->length};
    const std::string span = "bytes " + std::to_string(part->first) + "-" +
                             std::to_string(part->first + part->length - 1) + "/" +
                             std::to_string(body.size());
    MHD_add_response_header(a.response, MHD_HTTP_HEADER_CONTENT_RANGE, span.c_str());
    MHD_add_response_header(a.response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    return a;
}

Answer PlayAnswer(const Front& front, const Request& request, const char* range) {
    if (request.method != "GET" && request.method != "HEAD") {
        return ErrorAnswer(405, "the page's files are only read");
    }
    const auto file =
        front.site ? front.site->Find(request.path.substr(std::strlen(PlayPrefix))) : std::nullopt;
    if (!file) return ErrorAnswer(404, "no such file");
    const auto part = range != nullptr ? SingleRange(range, file->size) : std::nullopt;
    const uint64_t first = part ? part->first : 0;
    const uint64_t length = part ? part->length : file->size;
    Answer a{part ? 206 : 200, MHD_create_response_from_fd_at_offset64(length, file->fd, first),
             length};
    MHD_add_response_header(a.response, MHD_HTTP_HEADER_CONTENT_TYPE, file->type.c_str());
    MHD_add_response_header(a.response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    if (part) {
        const std::string span = "bytes " + std::to_string(first) + "-" +
                                 std::to_string(first + length - 1) + "/" +
                                 std::to_string(file->size);
        MHD_add_response_header(a.response, MHD_HTTP_HEADER_CONTENT_RANGE, span.c_str());
    }
    if (!file->contentSecurityPolicy.empty()) {
        MHD_add_response_header(a.response, "Content-Security-Policy",
                                file->contentSecurityPolicy.c_str());
    }
    return a;
}

bool IsReplayPath(const std::string& path) {
    return path.rfind("/runs/", 0) == 0 && path.size() > 10 &&
           path.compare(path.size() - 4, 4, ".zqr") == 0;
}

Answer ApiAnswerFor(Front& front, const Request& request,
                    const std::map<std::string, std::string>& query, const char* range) {
    const auto answer =
        front.api.Handle({request.method, request.path, query, request.client, request.body});
    if (!answer) return ErrorAnswer(404, "no such page");
    Answer a = answer->status == 200 && IsReplayPath(request.path)
                   ? WithRange(200, answer->body, answer->contentType, range)
                   : Answer{answer->status, TextResponse(answer->body, answer->contentType),
                            answer->body.size()};
    for (const auto& [name, value] : answer->headers) {
        MHD_add_response_header(a.response, name.c_str(), value.c_str());
    }
    if (answer->contentType.rfind("text/html", 0) == 0) {
        MHD_add_response_header(a.response, "Content-Security-Policy", BoardPagePolicy);
    }
    return a;
}

Answer Respond(Front& front, MHD_Connection* connection, const Request& request) {
    const char* range = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Range");
    if (request.path == "/play") {
        Answer a = ErrorAnswer(301, "the page is at /play/");
        MHD_add_response_header(a.response, MHD_HTTP_HEADER_LOCATION, PlayPrefix);
        return a;
    }
    if (request.path.rfind(PlayPrefix, 0) == 0) return PlayAnswer(front, request, range);
    const size_t mark = request.rawTarget.find('?');
    const auto query = mark == std::string::npos
                           ? std::map<std::string, std::string>{}
                           : DecodeQuery(std::string_view(request.rawTarget).substr(mark + 1));
    return ApiAnswerFor(front, request, query, range);
}

MHD_Result CollectForwardedFor(void* cls, MHD_ValueKind, const char* key, const char* value) {
    if (strcasecmp(key, "X-Forwarded-For") == 0 && value != nullptr) {
        static_cast<std::vector<std::string>*>(cls)->push_back(value);
    }
    return MHD_YES;
}

// The first call for a request, with its head read and none of its body: every refusal that
// does not need the body happens here, and the body's ceiling is set.
std::optional<Answer> ReadHead(Front& front, MHD_Connection* connection, Connection& conn,
                               const char* method, const char* version) {
    Request& request = conn.request;
    request.headSeen = true;
    request.method = method;
    request.lastOnConnection = ClosesAfterAnswer(
        version, MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Connection"));
    const size_t mark = request.rawTarget.find('?');
    const auto path = DecodePath(std::string_view(request.rawTarget).substr(0, mark));
    request.path = path ? *path : DecodeForLog(std::string_view(request.rawTarget).substr(0, mark));
    request.client = conn.peer;
    if (front.trustedProxies.count(conn.peer) != 0) {
        std::vector<std::string> forwarded;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectForwardedFor, &forwarded);
        request.client = ForwardedClient(forwarded, conn.peer);
    }
    if (MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr) >
        static_cast<int>(HeadersMax)) {
        return ErrorAnswer(431, "too many headers");
    }
    if (!path) return ErrorAnswer(400, "the path holds a malformed escape or a control byte");
    const char* chunked =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding");
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
    // Both: the request's end is ambiguous, and a proxy before us may have read it the other way.
    if (chunked != nullptr && length != nullptr) {
        return ErrorAnswer(400, "Transfer-Encoding and Content-Length together");
    }
    request.bodyAllowed = request.path.rfind(PlayPrefix, 0) == 0
                              ? 0
                              : Api::BodyBytesAllowed(request.method, request.path);
    uint64_t declared = 0;
    if (length != nullptr) {
        char* end = nullptr;
        declared = std::strtoull(length, &end, 10);
        if (*length == '\0' || *end != '\0') return ErrorAnswer(400, "a malformed Content-Length");
    }
    if ((chunked != nullptr && request.bodyAllowed == 0) || declared > request.bodyAllowed) {
        return ErrorAnswer(413, request.bodyAllowed == 0 ? "this request takes no body"
                                                         : "a replay is at most 1 MiB");
    }
    if (chunked != nullptr || declared > 0) {
        ConnectionTable::SetDeadline(conn.entry, BodyTime);
    } else {
        ConnectionTable::ClearDeadline(conn.entry);
    }
    return std::nullopt;
}

MHD_Result HandleAccess(void* cls, MHD_Connection* connection, const char*, const char* method,
                        const char* version, const char* upload, size_t* uploadSize,
                        void** context) {
    Front& front = *static_cast<Front*>(cls);
    auto* conn = static_cast<Connection*>(*context);
    if (conn == nullptr) return MHD_NO;
    Request& request = conn->request;
    if (!request.headSeen) {
        ++front.inFlight;
        if (auto refusal = ReadHead(front, connection, *conn, method, version)) {
            return Queue(connection, request, *refusal, true);
        }
        // An answer queued now, before the library holds the whole request, would close the
        // connection after it: the answer waits for the next call, once the request is complete.
        return MHD_YES;
    }
    if (request.bodyRefused) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (request.body.size() + *uploadSize > request.bodyAllowed) {
            // A body sent in chunks, past its ceiling: answered now, the rest never read.
            request.bodyRefused = true;
            *uploadSize = 0;
            RefuseMidBody(conn->entry, request);
            return MHD_NO;
        }
        request.body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    ConnectionTable::ClearDeadline(conn->entry);
    return Queue(connection, request, Respond(front, connection, request), false);
}

void* StartRequest(void*, const char* uri, MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* conn = info != nullptr ? static_cast<Connection*>(info->socket_context) : nullptr;
    if (conn == nullptr) return nullptr;
    conn->request = Request{};
    conn->request.rawTarget = uri;
    conn->request.client = conn->peer;
    conn->request.started = Clock::now();
    return conn;
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms));
    return text;
}

// One line per request: time, client, method, path, status, bytes sent, milliseconds. A status
// of "-" is a request the library refused itself (a head past its memory) or one cut short.
void LogRequest(const Request& request, bool completed) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - request.started)
            .count();
    const std::string status = request.status != 0 ? std::to_string(request.status) : "-";
    const std::string bytes =
        completed || request.writtenByFront ? std::to_string(request.bytes) : "-";
    std::fprintf(stderr, "%s %s %s %s %s %s %lldms\n", UtcNow().c_str(),
                 LogField(request.client).c_str(),
                 LogField(request.method.empty() ? "-" : request.method).c_str(),
                 LogField(request.path.empty() ? request.rawTarget : request.path).c_str(),
                 status.c_str(), bytes.c_str(), static_cast<long long>(ms));
}

void FinishRequest(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode code) {
    auto* conn = static_cast<Connection*>(*context);
    if (conn == nullptr) return;
    Front& front = *static_cast<Front*>(cls);
    if (conn->request.headSeen) --front.inFlight;
    LogRequest(conn->request, code == MHD_REQUEST_TERMINATED_COMPLETED_OK);
    if (conn->request.lastOnConnection || code != MHD_REQUEST_TERMINATED_COMPLETED_OK) {
        front.connections.Release(conn->entry);
    }
    conn->request = Request{};
    // The next request on this connection has the head's time from now.
    ConnectionTable::SetDeadline(conn->entry, HeadTime);
    *context = nullptr;
}

MHD_Result AdmitConnection(void* cls, const sockaddr* address, socklen_t) {
    return static_cast<Front*>(cls)->connections.Admit(address) ? MHD_YES : MHD_NO;
}

void NoteConnection(void* cls, MHD_Connection* connection, void** socketContext,
                    MHD_ConnectionNotificationCode code) {
    Front& front = *static_cast<Front*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* address =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const MHD_ConnectionInfo* fd =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        const sockaddr* peer = address != nullptr ? address->client_addr : nullptr;
        auto* conn = new Connection;
        conn->peer = AddressText(peer);
        conn->entry = front.connections.Opened(peer, fd != nullptr ? fd->connect_fd : -1);
        ConnectionTable::SetDeadline(conn->entry, HeadTime);
        *socketContext = conn;
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        auto* conn = static_cast<Connection*>(*socketContext);
        if (conn == nullptr) return;
        front.connections.Closed(conn->entry);
        delete conn;
        *socketContext = nullptr;
    }
}

std::set<std::string> ProxyAddresses(const std::vector<std::string>& given) {
    std::set<std::string> out;
    for (const std::string& text : given) out.insert(NormalAddress(text));
    return out;
}

}  // namespace

int RunFront(const FrontOptions& options) {
    std::optional<SiteFolder> site;
    if (!options.siteDir.empty()) {
        site = SiteFolder::Open(options.siteDir);
        if (!site) {
            std::fprintf(stderr, "zq-scores: --site %s is not a folder\n", options.siteDir.c_str());
            return 2;
        }
    }
    const int listener = OpenListener(options.host, options.port);
    if (listener < 0) return 1;
    // Every thread the library starts inherits this mask; the signals are taken by sigwait below.
    const sigset_t stops = BlockStopSignals();
    Front front(options, ProxyAddresses(options.trustedProxies));
    front.site = std::move(site);
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC, 0, AdmitConnection, &front,
        HandleAccess, &front, MHD_OPTION_LISTEN_SOCKET, listener, MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(options.threads), MHD_OPTION_CONNECTION_MEMORY_LIMIT, HeadMemoryBytes,
        MHD_OPTION_CONNECTION_TIMEOUT, IdleSeconds, MHD_OPTION_NOTIFY_CONNECTION, NoteConnection,
        &front, MHD_OPTION_NOTIFY_COMPLETED, FinishRequest, &front, MHD_OPTION_URI_LOG_CALLBACK,
        StartRequest, &front, MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_END);
    if (daemon == nullptr) {
        std::fprintf(stderr, "zq-scores: cannot start the HTTP front on %s:%d\n",
                     options.host.c_str(), options.port);
        close(listener);
        return 1;
    }
    std::printf("zq-scores: serving on http://%s:%d/\n", options.host.c_str(), options.port);
    std::fflush(stdout);
    WaitForStopSignal(stops);
    // No new connections; the requests already read are answered, for FinishTime at most.
    const MHD_socket closed = MHD_quiesce_daemon(daemon);
    if (closed != MHD_INVALID_SOCKET) close(closed);
    const auto giveUp = Clock::now() + FinishTime;
    while (front.inFlight > 0 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    MHD_stop_daemon(daemon);
    return 0;
}

}  // namespace scores
