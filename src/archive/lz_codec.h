// The LZ form of compressed archive members: a 9-byte header (plain length, stream length,
// escape byte) and then literals and back-references introduced by the escape byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t LzHeaderSize = 9;
constexpr size_t LzMinMatch = 4;
constexpr size_t LzMaxMatch = 8195;
constexpr size_t LzMaxDistance = size_t{1} << 24;

// Decodes `streamBytes` bytes of stream into `destination`, which holds `capacity` bytes.
// Returns the plain length, or -1 when the stream is damaged: shorter than its header, a stream
// length other than `streamBytes`, a plain length over `capacity`, an element cut off by the end,
// a distance width of 3, a reference before the start of the output, output past the plain
// length, or output that stops short of it. Nothing outside either buffer is touched. With no
// destination only the header is read and the plain length returned, so a caller can size its
// buffer first.
int64_t LzDecode(const uint8_t* stream, size_t streamBytes, uint8_t* destination, size_t capacity);

// The whole stream for `size` bytes of data. The escape byte is the data's rarest byte and the
// parse is the cheapest one the matches found allow, counting each reference's decoding time as
// well as its bytes, so references that save only a few bytes are left as literals (costs in
// this form do not depend on what came before, so a forward pass of shortest paths is exact for
// the candidates it sees).
std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size);
