/*
 * Makes each HTTP request through libcurl's easy interface, with a fresh handle that is set up,
 * performed and freed within the call. Collect gathers the body into a Collected record owned by
 * HttpRequest and stops the transfer once maxBytes would be passed.
 */
#include <curl/curl.h>

#include <mutex>

#include "outside/http_client.h"

namespace outside {

namespace {

// Shared with Collect through CURLOPT_WRITEDATA; tooLarge tells a refused answer from other
// failures.
struct Collected {
    std::string body;
    size_t maxBytes = 0;
    bool tooLarge = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    Collected* into = static_cast<Collected*>(user);
    const size_t bytes = size * count;
    // With maxBytes 10 and 8 bytes held, a 3-byte piece makes 11 and ends the transfer; reaching
    // exactly maxBytes is allowed.
    if (into->body.size() + bytes > into->maxBytes) {
        into->tooLarge = true;
        return 0;  // curl stops the transfer
    }
    into->body.append(data, bytes);
    return bytes;
}

}  // namespace

base::Result<HttpAnswer> HttpRequest(HttpMethod method, const std::string& url,
                                     const std::string& body, long timeoutSeconds,
                                     size_t maxBytes) {
    static std::once_flag started;
    // The global setup runs once per process, before any handle is made.
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return base::Fail("the HTTP library could not start");
    Collected collected;
    collected.maxBytes = maxBytes;
    char reason[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only the two schemes a score server speaks, also after a redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zq/" ZQ_VERSION);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
    curl_slist* headers = nullptr;
    if (method == HttpMethod::Post) {
        headers = curl_slist_append(headers, "Content-Type: text/plain; charset=utf-8");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // CURLOPT_POSTFIELDS uses the pointer without copying, so body must outlive
        // curl_easy_perform; the explicit size also allows an empty body.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    const CURLcode done = curl_easy_perform(curl);
    HttpAnswer answer;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    // Of the last answer, after any redirect.
    curl_header* retryAfter = nullptr;
    if (curl_easy_header(curl, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK) {
        answer.retryAfter = retryAfter->value;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Checked before done, because the refused write makes curl report a write error instead.
    if (collected.tooLarge) return base::Fail("the server's answer is too large");
    if (done != CURLE_OK) {
        // The error buffer holds curl's detailed message when it was filled; otherwise the generic
        // text for the code.
        return base::Fail(reason[0] != '\0' ? reason : curl_easy_strerror(done));
    }
    answer.body = std::move(collected.body);
    return answer;
}

}  // namespace outside
