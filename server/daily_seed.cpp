/*
 * Formats times as UTC text, makes the daily seed, random hex and SHA-256 hex, and keeps the table
 * of when each client first asked for a day's seed. Times are milliseconds since the epoch. UtcDay
 * gives the day the seed is keyed by, and DayStartMs gives the start of that day.
 */
#include "daily_seed.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace scores {
namespace {

constexpr int64_t MsPerDay = 86'400'000;

std::string Hex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::tm UtcParts(int64_t epochMs) {
    const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

std::string UtcDay(int64_t epochMs) {
    const std::tm t = UtcParts(epochMs);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return text;
}

// Example: 90,000,000 ms, one day and one hour, gives 86,400,000.
int64_t DayStartMs(int64_t epochMs) {
    return epochMs - epochMs % MsPerDay;
}

std::string UtcTimestamp(int64_t epochMs) {
    const std::tm t = UtcParts(epochMs);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Takes the first four bytes of HMAC-SHA256 over the day's text, big-endian, so one secret and one
// day always give one seed.
uint32_t DailySeed(const std::string& secret, const std::string& day) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(day.data()), day.size(), digest, &length);
    return (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) | (uint32_t{digest[2]} << 8) |
           uint32_t{digest[3]};
}

std::string RandomHex(int bytes) {
    unsigned char buffer[64];
    // At most 64 bytes; asking for more, or a failing RAND_bytes, throws.
    if (bytes > static_cast<int>(sizeof buffer) || RAND_bytes(buffer, bytes) != 1) {
        throw std::runtime_error("no random bytes to be had");
    }
    return Hex(buffer, static_cast<size_t>(bytes));
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return Hex(digest, sizeof digest);
}

// A new day empties the table. emplace keeps an existing key's first time, and once KeysKept keys
// are held, new ones are dropped, so FirstAsked gives them nothing.
void DailyAskedTable::Note(const std::string& key, const std::string& day, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (day != day_) {
        firstMs_.clear();
        day_ = day;
    }
    if (firstMs_.size() < KeysKept) firstMs_.emplace(key, nowMs);
}

std::optional<int64_t> DailyAskedTable::FirstAsked(const std::string& key, const std::string& day) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Any day other than the one held gives nothing, as the table keeps only one day.
    if (day != day_) return std::nullopt;
    const auto it = firstMs_.find(key);
    if (it == firstMs_.end()) return std::nullopt;
    return it->second;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace scores
