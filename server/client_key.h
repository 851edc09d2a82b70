// Who a client is, for the limits that count per client: an IPv4 address on its own, an IPv6
// address by its /64, since one subscriber is usually given a whole /64 and could otherwise take
// as many shares of a limit as it likes.
#pragma once

#include <string>

namespace scores {

// "192.0.2.7" for an IPv4 address (also when written as IPv6, ::ffff:192.0.2.7),
// "2001:db8:1:2::/64" for an IPv6 one; text that is no address is its own key.
std::string ClientKey(const std::string& address);

}  // namespace scores
