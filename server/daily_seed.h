// The daily seed: from the UTC date and the server's secret, so nobody can know a day's seed
// before that day, and every front of one store gives the same one.
#pragma once

#include <cstdint>
#include <string>

namespace scores {

// YYYY-MM-DD of the UTC day holding the moment (milliseconds since 1970).
std::string UtcDay(int64_t epochMs);
int64_t DayStartMs(int64_t epochMs);
// A replay's seed is 32 bits: the first four bytes of HMAC-SHA256(secret, day).
uint32_t DailySeed(const std::string& secret, const std::string& day);
// Fresh random bytes as hexadecimal, for a new secret or a lease's token.
std::string RandomHex(int bytes);
// SHA-256 of the bytes, in hexadecimal: a stored replay's identity.
std::string Sha256Hex(const std::string& bytes);
// YYYY-MM-DDTHH:MM:SSZ.
std::string UtcTimestamp(int64_t epochMs);
int64_t NowMs();

}  // namespace scores
