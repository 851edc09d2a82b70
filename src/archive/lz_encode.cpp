// The encoder behind every compressed member the tools write. Matches come from hash chains
// over 4-byte prefixes; the parse is a shortest-path pass over each block of positions. A step's
// cost is its exact size in code bytes plus, for a reference, a charge for the time decoding it
// takes: the decoder copies literals in whole blocks for a small fraction of a byte's worth of
// time each, but every reference is a serial step of its own (and a far one may wait on memory),
// so a reference that saves only a few bytes costs more in load time than it saves in size.
// Costs depend only on the step itself (literal, escaped literal, or a reference of a given
// length and distance width), so the cheapest path through the candidates found is the best
// encoding they allow under this measure.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "archive/lz_codec.h"

namespace {

// Hash bits for the largest inputs; small ones use fewer, so a small member does not pay for
// clearing a table sized for a large one.
constexpr int MaxHashBits = 18;
// Walking a chain is a cache miss per candidate; deeper walks bought under 1% on the game's
// assets at three times the time.
constexpr int ChainDepth = 16;
// A match this long is taken at once: the few bytes a finer parse could save around it do not pay
// for relaxing every length of it at every position it covers.
constexpr size_t NiceLength = 64;
// Positions per shortest-path pass; bounds the pass's memory on large inputs.
constexpr size_t BlockSize = size_t{1} << 16;
constexpr uint32_t Unreached = std::numeric_limits<uint32_t>::max();

// Costs are counted in sixteenths of a code byte, so the decoding charges can be fractions.
constexpr uint32_t ByteCost = 16;
// What a reference's decoding time is worth in bytes. Measured with the decoder as it is: a
// literal costs about 0.05 ns per byte (whole 16-byte blocks); a reference costs about 7 ns in
// text, where it follows the previous one closely, and 20 to 25 ns in the game's sounds, where it
// cuts a long literal run and the decoder mispredicts both ends of it. At the 2 ns a byte takes
// to come off a disk at 500 MB/s, that is 3.5 bytes for a reference within 64 KiB: it must save
// at least four bytes over literals. On the game's assets and on text this cost under 1.5 points
// of size and roughly halved the decoding time.
constexpr uint32_t NearReferenceCharge = 56;
// A reference with a 3-byte distance also reaches further back than the caches hold while a
// large member decodes, so it is charged as the dearest kind: 9.5 bytes, and it must save ten.
constexpr uint32_t FarReferenceCharge = 152;

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

unsigned DistanceWidth(size_t distance) {
    const size_t field = distance - 1;
    return field < 0x100 ? 1 : field < 0x10000 ? 2 : 3;
}

uint32_t LiteralCost(uint8_t b, uint8_t escape) {
    return b == escape ? 2 * ByteCost : ByteCost;
}

uint32_t MatchCost(size_t length, size_t distance) {
    const unsigned width = DistanceWidth(distance);
    const uint32_t bytes = 2 + (length - LzMinMatch >= 32 ? 1 : 0) + width;
    return bytes * ByteCost + (width == 3 ? FarReferenceCharge : NearReferenceCharge);
}

uint8_t RarestByte(const uint8_t* data, size_t size) {
    std::array<size_t, 256> counts{};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    return static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
}

struct Emitter {
    std::vector<uint8_t>& out;
    uint8_t escape;

    void Literal(uint8_t b) {
        out.push_back(b);
        if (b == escape) out.push_back(b);
    }
    void Match(size_t length, size_t distance) {
        const size_t extra = length - LzMinMatch;
        const unsigned width = DistanceWidth(distance);
        unsigned d = static_cast<unsigned>((extra & 31) << 3) | (width - 1);
        if (extra >= 32) d |= 4;
        // Code values skip the escape byte itself.
        out.push_back(escape);
        out.push_back(static_cast<uint8_t>(d < escape ? d : d + 1));
        if (extra >= 32) out.push_back(static_cast<uint8_t>(extra >> 5));
        const size_t field = distance - 1;
        for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(field >> (8 * i)));
    }
};

struct Step {
    uint32_t length = 0;  // 1: a literal
    uint32_t distance = 0;
};

class Parser {
   public:
    Parser(const uint8_t* data, size_t size, Emitter emitter)
        : data_(data),
          size_(size),
          emit_(emitter),
          hashBits_(HashBitsFor(size)),
          head_(size_t{1} << hashBits_, -1),
          prev_(size),
          cost_(std::min(size, BlockSize + LzMaxMatch) + 1),
          steps_(std::min(size, BlockSize + LzMaxMatch) + 1) {}

    void Run() {
        size_t blockStart = 0;
        while (blockStart < size_) blockStart = RunBlock(blockStart);
    }

   private:
    static int HashBitsFor(size_t size) {
        int bits = 10;
        while (bits < MaxHashBits && (size_t{1} << bits) < size) ++bits;
        return bits;
    }
    uint32_t Hash(const uint8_t* p) const { return (Load32(p) * 2654435761u) >> (32 - hashBits_); }

    void Insert(size_t pos) {
        if (pos + 4 > size_) return;
        const uint32_t h = Hash(data_ + pos);
        prev_[pos] = head_[h];
        head_[h] = static_cast<int32_t>(pos);
    }

    void Relax(size_t at, uint32_t cost, Step step) {
        if (cost < cost_[at]) {
            cost_[at] = cost;
            steps_[at] = step;
        }
    }

    // Shortest paths from blockStart; returns where the next block starts.
    size_t RunBlock(size_t blockStart) {
        const size_t reach = std::min(size_ - blockStart, BlockSize + LzMaxMatch);
        std::fill(cost_.begin(), cost_.begin() + reach + 1, Unreached);
        cost_[0] = 0;
        const size_t blockEnd = std::min(size_, blockStart + BlockSize);
        for (size_t pos = blockStart; pos < blockEnd; ++pos) {
            const size_t at = pos - blockStart;
            const uint32_t here = cost_[at];
            Relax(at + 1, here + LiteralCost(data_[pos], emit_.escape), Step{1, 0});
            Step longest;
            FindMatches(pos, at, here, &longest);
            Insert(pos);
            if (longest.length >= NiceLength) {
                EmitPath(blockStart, at);
                emit_.Match(longest.length, longest.distance);
                for (size_t i = pos + 1; i < pos + longest.length; ++i) Insert(i);
                return pos + longest.length;
            }
        }
        EmitPath(blockStart, blockEnd - blockStart);
        return blockEnd;
    }

    // Relaxes every length each candidate adds over the closer (so never wider) ones before it.
    void FindMatches(size_t pos, size_t at, uint32_t here, Step* longest) {
        const size_t limit = std::min(LzMaxMatch, size_ - pos);
        if (limit < LzMinMatch) return;
        size_t best = LzMinMatch - 1;
        int32_t candidate = head_[Hash(data_ + pos)];
        for (int depth = 0; candidate >= 0 && depth < ChainDepth; ++depth) {
            const size_t distance = pos - static_cast<size_t>(candidate);
            if (distance > LzMaxDistance) break;
            const uint8_t* from = data_ + candidate;
            if (from[best] == data_[pos + best] && Load32(from) == Load32(data_ + pos)) {
                const size_t length = MatchLength(from, data_ + pos, limit);
                if (length > best) {
                    for (size_t n = best + 1; n <= length; ++n) {
                        Relax(at + n, here + MatchCost(n, distance),
                              Step{static_cast<uint32_t>(n), static_cast<uint32_t>(distance)});
                    }
                    best = length;
                    *longest = Step{static_cast<uint32_t>(length), static_cast<uint32_t>(distance)};
                    if (length == limit || length >= NiceLength) return;
                }
            }
            candidate = prev_[static_cast<size_t>(candidate)];
        }
    }

    void EmitPath(size_t blockStart, size_t end) {
        path_.clear();
        for (size_t at = end; at > 0; at -= steps_[at].length) path_.push_back(steps_[at]);
        size_t pos = blockStart;
        for (auto step = path_.rbegin(); step != path_.rend(); ++step) {
            if (step->length == 1) {
                emit_.Literal(data_[pos]);
            } else {
                emit_.Match(step->length, step->distance);
            }
            pos += step->length;
        }
    }

    const uint8_t* data_;
    size_t size_;
    Emitter emit_;
    int hashBits_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
    std::vector<uint32_t> cost_;
    std::vector<Step> steps_;
    std::vector<Step> path_;
};

void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(LzHeaderSize);
    const uint8_t escape = RarestByte(data, size);
    out[8] = escape;
    out.reserve(size + size / 64 + 64);
    if (size > 0) Parser(data, size, Emitter{out, escape}).Run();
    Store32(out.data(), static_cast<uint32_t>(size));
    Store32(out.data() + 4, static_cast<uint32_t>(out.size()));
    return out;
}
