// The LZ form: hand-written streams from the format's tables, damaged streams, and round trips
// through the encoder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/lz_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Stream(uint32_t plainLength, uint8_t escape, const Bytes& code) {
    const uint32_t streamLength = static_cast<uint32_t>(9 + code.size());
    Bytes s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(plainLength >> (8 * i)));
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(streamLength >> (8 * i)));
    s.push_back(escape);
    s.insert(s.end(), code.begin(), code.end());
    return s;
}

Bytes Decode(const Bytes& stream, size_t capacity) {
    Bytes out(capacity, 0xEE);
    const int64_t n = LzDecode(stream.data(), stream.size(), out.data(), out.size());
    if (n < 0) return {0xDE, 0xAD};
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST(LzDecodeTest, HandWrittenStreams) {
    // A run of 100 equal bytes: one literal, then length 99 at distance 1. d has 95 & 31 in bits
    // 3 to 7 and bit 2 set (d = 0xFC); with escape 0x40 the code byte skips it: 0xFD. Extra byte
    // 95 >> 5 = 2, distance field one byte 0.
    EXPECT_EQ(Decode(Stream(100, 0x40, {'Z', 0x40, 0xFD, 0x02, 0x00}), 100), Bytes(100, 'Z'));

    // Code 0x41 stands for d = 0x40: length 8 + 4 = 12, one distance byte. Distance 3 overlaps,
    // so "abc" repeats as a pattern.
    EXPECT_EQ(Decode(Stream(15, 0x40, {'a', 'b', 'c', 0x40, 0x41, 0x02}), 15),
              Bytes({'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'}));
    // With escape 0x40 the code byte 0x3F is d = 0x3F itself, whose distance width is 3: damaged.
    // With escape 0x3E the same byte is d = 0x3E: length 7 + 4 plus an extra byte (1: +32) = 43,
    // three distance bytes (2: distance 3).
    EXPECT_EQ(Decode(Stream(46, 0x40, {'x', 'y', 'z', 0x40, 0x3F, 0x01, 0x02, 0x00, 0x00}), 46),
              Bytes({0xDE, 0xAD}));
    Bytes expect{'x', 'y', 'z'};
    for (int i = 0; i < 43; ++i) expect.push_back(expect[i]);
    EXPECT_EQ(Decode(Stream(46, 0x3E, {'x', 'y', 'z', 0x3E, 0x3F, 0x01, 0x02, 0x00, 0x00}), 46),
              expect);

    // A literal equal to the escape byte costs two code bytes.
    EXPECT_EQ(Decode(Stream(3, 0x40, {'a', 0x40, 0x40, 'b'}), 3), Bytes({'a', 0x40, 'b'}));

    // Width 2 (three distance bytes): distance 0x010000 + 1 reaches back to the first byte.
    Bytes code(65537);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>((i * 7 + (i >> 8)) % 255);
    Bytes far = code;
    far.insert(far.end(), code.begin(), code.begin() + 4);
    code.insert(code.end(), {0xFF, 0x02, 0x00, 0x00, 0x01});  // d = 2: length 4, width 3
    EXPECT_EQ(Decode(Stream(65541, 0xFF, code), 65541), far);
}

TEST(LzDecodeTest, EmptyStreamAndSizeQuery) {
    const Bytes empty = Stream(0, 0, {});
    ASSERT_EQ(empty.size(), 9u);
    uint8_t none[1];
    EXPECT_EQ(LzDecode(empty.data(), empty.size(), none, 0), 0);
    const Bytes run = Stream(100, 0x40, {'Z', 0x40, 0xFD, 0x02, 0x00});
    EXPECT_EQ(LzDecode(run.data(), run.size(), nullptr, 0), 100);
}

TEST(LzDecodeTest, DamagedStreamsFailWithoutTouchingMemoryOutside) {
    struct Case {
        const char* what;
        Bytes stream;
        size_t capacity;
    };
    Bytes wrongLength = Stream(4, 0x40, {'a', 'b', 'c', 'd'});
    wrongLength[4] = 12;  // says 12, has 13
    const std::vector<Case> cases = {
        {"shorter than its header", Bytes{4, 0, 0, 0, 9, 0, 0}, 16},
        {"stream length other than the bytes given", wrongLength, 16},
        {"plain length over the buffer", Stream(20, 0x40, {'a'}), 16},
        {"reference before the start", Stream(5, 0x40, {'a', 0x40, 0x01, 0x01}), 16},
        {"reference at the very start", Stream(4, 0x40, {0x40, 0x01, 0x00}), 16},
        {"output past the plain length", Stream(3, 0x40, {'a', 'b', 'c', 'd'}), 16},
        {"reference past the plain length", Stream(6, 0x40, {'a', 'b', 0x40, 0x01, 0x00}), 16},
        {"distance width 3", Stream(8, 0x40, {'a', 'b', 'c', 'd', 0x40, 0x03, 0, 0, 0, 0}), 16},
        {"ends after the escape", Stream(2, 0x40, {'a', 0x40}), 16},
        {"ends before the extra length", Stream(40, 0x40, {'a', 0x40, 0x04}), 64},
        {"ends inside the distance", Stream(5, 0x40, {'a', 0x40, 0x01}), 16},
        {"ends inside a 3-byte distance", Stream(5, 0x40, {'a', 0x40, 0x02, 0x00}), 16},
        {"stops short of the plain length", Stream(5, 0x40, {'a', 'b'}), 16},
    };
    for (const Case& c : cases) {
        // Exact-size buffers, so the sanitizers see any access outside them.
        std::vector<uint8_t> stream(c.stream);
        std::vector<uint8_t> out(c.capacity);
        EXPECT_EQ(LzDecode(stream.data(), stream.size(), out.data(), out.size()), -1) << c.what;
    }
}

// The format read one byte at a time, as plainly as it is written down: what the decoder's
// block moves must agree with.
Bytes DecodeByteByByte(const Bytes& stream) {
    const uint8_t escape = stream[8];
    Bytes out;
    size_t i = 9;
    while (i < stream.size()) {
        if (stream[i] != escape) {
            out.push_back(stream[i++]);
            continue;
        }
        const uint8_t code = stream[i + 1];
        i += 2;
        if (code == escape) {
            out.push_back(escape);
            continue;
        }
        const unsigned d = code > escape ? code - 1u : code;
        size_t length = d >> 3;
        if (d & 4) length |= size_t{stream[i++]} << 5;
        length += 4;
        size_t distance = 0;
        for (unsigned b = 0; b <= (d & 3); ++b) distance |= size_t{stream[i++]} << (8 * b);
        distance += 1;
        for (size_t n = 0; n < length; ++n) {
            const uint8_t b = out[out.size() - distance];
            out.push_back(b);
        }
    }
    return out;
}

// A valid stream of random elements: literal runs from empty to long, escaped literals, and
// references of every distance width, short periods below 16, and lengths up to the longest.
Bytes RandomStream(uint32_t seed, size_t elements) {
    std::mt19937 random(seed);
    const uint8_t escape = static_cast<uint8_t>(random());
    Bytes code;
    size_t produced = 0;
    auto reference = [&](size_t length, size_t distance) {
        const size_t extra = length - 4;
        const unsigned width = distance - 1 < 0x100 ? 1 : distance - 1 < 0x10000 ? 2 : 3;
        unsigned d = static_cast<unsigned>((extra & 31) << 3) | (width - 1);
        if (extra >= 32) d |= 4;
        code.push_back(escape);
        code.push_back(static_cast<uint8_t>(d < escape ? d : d + 1));
        if (extra >= 32) code.push_back(static_cast<uint8_t>(extra >> 5));
        for (unsigned b = 0; b < width; ++b) {
            code.push_back(static_cast<uint8_t>((distance - 1) >> (8 * b)));
        }
        produced += length;
    };
    for (size_t e = 0; e < elements; ++e) {
        const unsigned kind = random() % 10;
        if (kind < 4 || produced == 0) {
            const size_t run = random() % 4 == 0 ? random() % 300 : random() % 12;
            for (size_t n = 0; n < run; ++n) {
                uint8_t b = static_cast<uint8_t>(random());
                if (b == escape) b ^= 1;
                code.push_back(b);
            }
            produced += run;
        } else if (kind == 4) {
            code.push_back(escape);
            code.push_back(escape);
            produced += 1;
        } else {
            const size_t lengths[] = {4, 5, 15, 16, 17, 31, 32, 33, 36, 63, 64, 65, 100, 8195};
            size_t length = lengths[random() % 14];
            if (random() % 4 == 0) length = 4 + random() % 200;
            size_t distance;
            switch (random() % 4) {
                case 0:
                    distance = 1 + random() % 15;
                    break;
                case 1:
                    distance = 16 + random() % 240;
                    break;
                case 2:
                    distance = 257 + random() % 65280;
                    break;
                default:
                    distance = 65537 + random() % 200000;
                    break;
            }
            reference(length, std::min(distance, produced));
        }
    }
    return Stream(static_cast<uint32_t>(produced), escape, code);
}

TEST(LzDecodeTest, AgreesWithByteByByteDecodingOnEveryKindOfElement) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        const Bytes stream = RandomStream(seed, 4000);
        const Bytes expect = DecodeByteByByte(stream);
        // Exact size: the last elements must come out exactly, with nothing written past them.
        Bytes out(expect.size());
        ASSERT_EQ(LzDecode(stream.data(), stream.size(), out.data(), out.size()),
                  static_cast<int64_t>(expect.size()))
            << "seed " << seed;
        EXPECT_EQ(out, expect) << "seed " << seed;
    }
}

TEST(LzDecodeTest, DamageFarFromEitherEndIsFound) {
    // 1000 literals first, so the damaged element lies well inside both buffers.
    Bytes lead(1000);
    for (size_t i = 0; i < lead.size(); ++i) lead[i] = static_cast<uint8_t>(i % 200);
    auto with = [&](const Bytes& tail, const Bytes& more) {
        Bytes code = lead;
        code.insert(code.end(), tail.begin(), tail.end());
        code.insert(code.end(), more.begin(), more.end());
        return code;
    };
    const Bytes after(500, 'x');
    struct Case {
        const char* what;
        Bytes stream;
    };
    const std::vector<Case> cases = {
        {"reference before the start", Stream(1504, 0xFF, with({0xFF, 0x01, 0xE8, 0x03}, after))},
        {"distance width 3", Stream(1504, 0xFF, with({0xFF, 0x03, 0, 0, 0, 0}, after))},
        {"reference past the plain length",
         Stream(1200, 0xFF, with({0xFF, 0xFC, 0xFF, 0x00}, after))},
        {"literals past the plain length", Stream(1400, 0xFF, with({}, after))},
        {"stops short of the plain length", Stream(2000, 0xFF, with({}, after))},
    };
    for (const Case& c : cases) {
        Bytes stream(c.stream);
        Bytes out(4096);
        EXPECT_EQ(LzDecode(stream.data(), stream.size(), out.data(), out.size()), -1) << c.what;
    }
}

Bytes Text(size_t size) {
    const std::string words[] = {"the ",   "maze ",   "turns ", "left ", "and ",
                                 "right ", "again, ", "gem ",   "goal\n"};
    std::mt19937 random(7);
    Bytes out;
    while (out.size() < size) {
        const std::string& w = words[random() % 9];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

TEST(LzEncodeTest, RoundTripsEveryKindOfData) {
    std::mt19937 random(11);
    std::vector<std::pair<const char*, Bytes>> inputs;
    inputs.push_back({"empty", {}});
    inputs.push_back({"one byte", {0x40}});
    Bytes noise(70000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    inputs.push_back({"noise, every byte value present", noise});
    inputs.push_back({"text", Text(200000)});
    inputs.push_back({"long run", Bytes(50000, 0)});
    Bytes periodic(30000);
    for (size_t i = 0; i < periodic.size(); ++i)
        periodic[i] = static_cast<uint8_t>("abcdefg"[i % 7]);
    inputs.push_back({"short period", periodic});
    // A block repeated 70000 bytes later: only a 3-byte distance reaches it.
    Bytes far = noise;
    far.resize(140000);
    for (size_t i = 70000; i < far.size(); ++i) far[i] = far[i - 70000];
    inputs.push_back({"far repeat", far});
    // A repeat longer than the longest reference.
    Bytes longRepeat(30000);
    for (size_t i = 0; i < 10000; ++i) longRepeat[i] = static_cast<uint8_t>(random());
    for (size_t i = 10000; i < longRepeat.size(); ++i) longRepeat[i] = longRepeat[i - 10000];
    inputs.push_back({"repeat over 8195 bytes", longRepeat});
    for (const auto& [what, data] : inputs) {
        const Bytes stream = LzEncode(data.data(), data.size());
        Bytes out(data.size());
        ASSERT_EQ(LzDecode(stream.data(), stream.size(), out.data(), out.size()),
                  static_cast<int64_t>(data.size()))
            << what;
        EXPECT_EQ(out, data) << what;
    }
}

TEST(LzEncodeTest, ParsesAsCheaplyAsTheFormAllows) {
    // 100 equal bytes: header, one literal and one 4-byte reference.
    const Bytes run(100, 'Z');
    EXPECT_EQ(LzEncode(run.data(), run.size()).size(), 9u + 1 + 4);
    // A repeated block costs about one reference per 8195 bytes.
    Bytes far(140000);
    std::mt19937 random(3);
    for (size_t i = 0; i < 70000; ++i) far[i] = static_cast<uint8_t>(random());
    for (size_t i = 70000; i < far.size(); ++i) far[i] = far[i - 70000];
    const size_t size = LzEncode(far.data(), far.size()).size();
    EXPECT_LT(size, 70000u + 70000u / 256 + 9 + 9 * 6);
    // Text shrinks well below half.
    const Bytes text = Text(100000);
    EXPECT_LT(LzEncode(text.data(), text.size()).size(), text.size() * 2 / 5);
}

TEST(LzEncodeTest, ReferencesMustSaveMoreThanTheirDecodingCosts) {
    // Noise without the byte 0, which becomes the escape and never needs escaping, so every byte
    // left as a literal costs exactly one code byte; one span of it repeated at a distance.
    struct Case {
        const char* what;
        size_t distance;
        size_t length;
        size_t referenceBytes;  // 0: left as literals
    };
    const std::vector<Case> cases = {
        {"near, saves 2 bytes", 100, 5, 0},
        {"near, saves 5 bytes", 100, 8, 3},
        {"near, 2-byte distance, saves 4 bytes", 3000, 8, 4},
        {"far, saves 3 bytes", 100000, 8, 0},
        {"far, saves 9 bytes", 100000, 14, 0},
        {"far, saves 15 bytes", 100000, 20, 5},
    };
    for (const Case& c : cases) {
        std::mt19937 random(5);
        Bytes data(150000);
        for (uint8_t& b : data) b = static_cast<uint8_t>(1 + random() % 255);
        const size_t at = 120000;
        std::copy(data.begin() + (at - c.distance), data.begin() + (at - c.distance + c.length),
                  data.begin() + at);
        const Bytes stream = LzEncode(data.data(), data.size());
        const size_t expected =
            9 + data.size() - (c.referenceBytes == 0 ? 0 : c.length - c.referenceBytes);
        EXPECT_EQ(stream.size(), expected) << c.what;
        Bytes out(data.size());
        ASSERT_EQ(LzDecode(stream.data(), stream.size(), out.data(), out.size()),
                  static_cast<int64_t>(data.size()));
        EXPECT_EQ(out, data) << c.what;
    }
}

}  // namespace
