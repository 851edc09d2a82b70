/*
 * Checks that ClientKey gives an IPv4 address, or one mapped into IPv6, as the plain address,
 * gives any other IPv6 address as its /64 prefix, and passes text that is not an address through
 * unchanged.
 */
#include "client_key.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientKey, AnIpv4AddressAloneAnIpv6AddressByItsSixtyFour) {
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    // ::1 keys as ::/64, so it shares one key with every address whose first 64 bits are zero.
    for (const auto& c : cases) EXPECT_EQ(scores::ClientKey(c.address), c.key) << c.address;
}

}  // namespace
