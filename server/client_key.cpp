/*
 * Key for per-client limits: an IPv4-mapped IPv6 address gives its dotted IPv4, any other IPv6 its
 * first 64 bits plus "/64", and text inet_pton rejects, plain IPv4 included, comes back as given.
 */
#include "client_key.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace scores {

std::string ClientKey(const std::string& address) {
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
    const unsigned char* b = v6.s6_addr;
    static const unsigned char V4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char text[INET6_ADDRSTRLEN];
    if (std::memcmp(b, V4Mapped, sizeof V4Mapped) == 0) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[12], b[13], b[14], b[15]);
        return text;
    }
    in6_addr prefix{};
    std::memcpy(prefix.s6_addr, b, 8);
    inet_ntop(AF_INET6, &prefix, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace scores
