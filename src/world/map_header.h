// The 20 bytes at the start of a map file, little-endian, and the limits a map must keep to. The
// game's stage load and the stage tools read and write headers through these procedures, so the
// two never disagree about what a map file says.
#pragma once

#include <cstdint>

#include "base/result.h"

struct MapHeader {
    uint32_t identifier;  // not checked
    uint32_t dataSize;    // bytes of tile data after the header
    uint32_t mapWidth;    // in tiles
    uint32_t mapHeight;
    uint8_t chipWidth;  // tile size in pixels
    uint8_t chipHeight;
    uint8_t layerCount;   // not used
    uint8_t bitsPerChip;  // not used: tiles are one byte each
};
static_assert(sizeof(MapHeader) == 20);

constexpr size_t MapHeaderSize = 20;
// Large enough for any stage a person would make, small enough that positions in tenths of a
// pixel stay far inside 32 bits.
constexpr uint32_t MaxMapSide = 4096;

MapHeader DecodeMapHeader(const uint8_t bytes[MapHeaderSize]);
void EncodeMapHeader(const MapHeader& header, uint8_t bytes[MapHeaderSize]);

// Whether the header can be played: a failure says what makes it unplayable whatever follows it
// (a zero tile size, a side outside 1 to MaxMapSide, fewer tile bytes than tiles).
base::Result<void> CheckMapHeader(const MapHeader& header);
