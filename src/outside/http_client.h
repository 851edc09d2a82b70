// The one way the game talks to a server: a plain HTTP or HTTPS request, made only when the player
// asks for it (sending a run, fetching the day's seed).
#pragma once

#include <string>

#include "base/result.h"

namespace outside {

enum class HttpMethod { Get, Post };

struct HttpAnswer {
    long status = 0;
    std::string body;
    // The Retry-After header as the server wrote it (a busy server says when to come back), or
    // empty.
    std::string retryAfter;
};

// The server's answer, whatever its status; a failure with a one-line reason when no answer came
// (no connection, a bad address, the time ran out, an answer larger than maxBytes).
base::Result<HttpAnswer> HttpRequest(HttpMethod method, const std::string& url,
                                     const std::string& body, long timeoutSeconds, size_t maxBytes);

// Waits between two questions to a server.
void WaitBeforeAsking(int milliseconds);

// The text as one part of a URL's query: every byte but letters, digits and -._~ as %XX.
std::string UrlEncoded(const std::string& text);

}  // namespace outside
