/*
 * Percent-encodes text for use in a URL, and waits a given time before a request.
 */
#include <chrono>
#include <cstdio>
#include <thread>

#include "outside/http_client.h"

namespace outside {

void WaitBeforeAsking(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string UrlEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Only the unreserved characters of RFC 3986 stay as they are. Every other byte becomes
        // %XX in upper-case hex: a space gives "%20", byte 0xC3 gives "%C3".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two hex digits and the terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace outside
