// The Windows build's HTTP client: the system's own WinHTTP, so HTTPS goes through the system's
// TLS and trusts the certificates the player's machine trusts, and the program carries no HTTP
// library. The contract is the desktop's (http_client_curl.cpp): the whole request within
// timeoutSeconds, an answer larger than maxBytes refused before it is read past the ceiling, no
// redirect followed, and a one-line reason when no answer came.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <memory>

#include "outside/http_client.h"

namespace outside {

namespace {

using Clock = std::chrono::steady_clock;

struct HandleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The answer is read this much at a time: what it may hold past maxBytes before it is refused.
constexpr DWORD ReadChunkBytes = 16 * 1024;
// Retry-After is kept up to this many characters: any longer value is no wait a client takes.
constexpr DWORD MaxRetryAfterChars = 64;

// Where a request goes, as WinHTTP takes it.
struct ServerAddress {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring pathAndQuery;
};

std::wstring Widened(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n);
    return out;
}

std::string Narrowed(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

// Only an http or https URL with a host; no spaces or control characters, which would otherwise
// reach the request line.
base::Result<ServerAddress> AddressOf(const std::string& url) {
    const base::Failure bad = base::Fail("the server's address is not a valid http or https URL");
    for (const unsigned char c : url) {
        if (c <= ' ' || c == 0x7f) return bad;
    }
    const std::wstring wide = Widened(url);
    if (wide.empty()) return bad;
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return bad;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return bad;
    if (parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) return bad;
    ServerAddress address;
    address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.port = parts.nPort;
    if (parts.lpszUrlPath != nullptr)
        address.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo != nullptr) {
        address.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    }
    if (address.pathAndQuery.empty()) address.pathAndQuery = L"/";
    return address;
}

// The one line a player reads for a failed call, naming the server as the URL did.
std::string ReasonFor(DWORD error, const ServerAddress& address, long timeoutSeconds) {
    const std::string where = Narrowed(address.host) + " port " + std::to_string(address.port);
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT:
            return "no answer from " + where + " within " + std::to_string(timeoutSeconds) + " s";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "could not resolve the host " + Narrowed(address.host);
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return "could not connect to " + where;
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "the connection to " + where + " was broken";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return "the answer from " + where + " is not HTTP";
        // In a blocking call the system names no particular fault of the certificate.
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
            return "no secure connection to " + where +
                   " (this system refused its certificate, or shares no TLS version with it)";
        default:
            return "the request to " + where + " failed (system error " + std::to_string(error) +
                   ")";
    }
}

// Gives the next blocking call on the request the time left before the deadline; false when none
// is left. WinHTTP's timeouts bound each call, not the request, so they are set anew before each.
bool LeaveTimeLeft(HINTERNET request, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const int ms = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
    DWORD responseMs = static_cast<DWORD>(ms);
    return WinHttpSetTimeouts(request, ms, ms, ms, ms) &&
           WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs,
                            sizeof responseMs);
}

// The session, with the version in the User-Agent and the system's proxy settings.
Handle OpenSession() {
    const std::wstring agent = Widened("zq/" ZQ_VERSION);
    // The proxy the system's own programs use (Windows 8.1 on); before, WinHTTP's own setting.
    HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) {
        session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session == nullptr) return nullptr;
    // TLS 1.2 and 1.3 where the system has 1.3, as the shipped reverse proxy offers; older systems
    // leave 1.2 out unless asked.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
    return Handle(session);
}

// The status and Retry-After of the answer whose headers have arrived.
HttpAnswer AnswerHead(HINTERNET request) {
    HttpAnswer answer;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
        answer.status = static_cast<long>(status);
    }
    std::array<wchar_t, MaxRetryAfterChars + 1> retryAfter = {};
    size = static_cast<DWORD>(sizeof retryAfter - sizeof(wchar_t));
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_RETRY_AFTER, WINHTTP_HEADER_NAME_BY_INDEX,
                            retryAfter.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
        answer.retryAfter = Narrowed(std::wstring(retryAfter.data(), size / sizeof(wchar_t)));
    }
    return answer;
}

// True when the answer says it is longer than maxBytes: refused before any of it is read.
bool DeclaredTooLarge(HINTERNET request, size_t maxBytes) {
    unsigned long long length = 0;
    DWORD size = sizeof length;
    return WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER64,
                               WINHTTP_HEADER_NAME_BY_INDEX, &length, &size,
                               WINHTTP_NO_HEADER_INDEX) &&
           length > maxBytes;
}

}  // namespace

base::Result<HttpAnswer> HttpRequest(HttpMethod method, const std::string& url,
                                     const std::string& body, long timeoutSeconds,
                                     size_t maxBytes) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    const auto address = AddressOf(url);
    if (!address) return address.failure();
    if (body.size() > MAXDWORD) return base::Fail("the request is too large to send");
    const Handle session = OpenSession();
    if (session == nullptr) return base::Fail("the system's HTTP client could not start");
    const Handle connection(WinHttpConnect(session.get(), address->host.c_str(), address->port, 0));
    const auto failed = [&] {
        return base::Fail(ReasonFor(GetLastError(), *address, timeoutSeconds));
    };
    if (connection == nullptr) return failed();
    const Handle request(WinHttpOpenRequest(
        connection.get(), method == HttpMethod::Post ? L"POST" : L"GET",
        address->pathAndQuery.c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
        address->secure ? WINHTTP_FLAG_SECURE : 0));
    if (request == nullptr) return failed();
    // The desktop's client follows no redirect either: a 3xx is the server's answer.
    DWORD features = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    const auto timedOut = [&] {
        return base::Fail(ReasonFor(ERROR_WINHTTP_TIMEOUT, *address, timeoutSeconds));
    };

    if (!LeaveTimeLeft(request.get(), deadline)) return timedOut();
    const bool post = method == HttpMethod::Post;
    const DWORD bodyBytes = static_cast<DWORD>(body.size());
    const bool sent = WinHttpSendRequest(
        request.get(),
        post ? L"Content-Type: text/plain; charset=utf-8" : WINHTTP_NO_ADDITIONAL_HEADERS,
        post ? static_cast<DWORD>(-1) : 0,
        post ? const_cast<char*>(body.data()) : WINHTTP_NO_REQUEST_DATA, post ? bodyBytes : 0,
        post ? bodyBytes : 0, 0);
    if (!sent) return failed();
    if (!LeaveTimeLeft(request.get(), deadline)) return timedOut();
    if (!WinHttpReceiveResponse(request.get(), nullptr)) return failed();

    HttpAnswer answer = AnswerHead(request.get());
    if (DeclaredTooLarge(request.get(), maxBytes))
        return base::Fail("the server's answer is too large");
    std::array<char, ReadChunkBytes> chunk;
    for (;;) {
        if (!LeaveTimeLeft(request.get(), deadline)) return timedOut();
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), chunk.data(), ReadChunkBytes, &got)) return failed();
        if (got == 0) break;
        if (answer.body.size() + got > maxBytes)
            return base::Fail("the server's answer is too large");
        answer.body.append(chunk.data(), got);
    }
    return answer;
}

}  // namespace outside
