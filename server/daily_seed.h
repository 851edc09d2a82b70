// The daily seed: from the UTC date and the server's secret, so nobody can know a day's seed
// before that day, and every front of one store gives the same one.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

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

// When each client key first asked for the day's seed, kept in the front's memory and nowhere
// else: nothing is written per request. Today's keys only, and at most KeysKept of them; a key
// asking once the table is full is not noted, and its runs count from the day's start (so they
// are marked faster than play no more often than before). With several fronts, each knows the
// keys that asked it.
class DailyAskedTable {
   public:
    static constexpr size_t KeysKept = 100'000;

    void Note(const std::string& key, const std::string& day, int64_t nowMs);
    std::optional<int64_t> FirstAsked(const std::string& key, const std::string& day);

   private:
    std::mutex mutex_;
    std::string day_;
    std::unordered_map<std::string, int64_t> firstMs_;
};

}  // namespace scores
