/*
 * Converts between a map file's 20 header bytes and MapHeader, with four little-endian 32-bit
 * fields at offsets 0, 4, 8 and 12 and then one byte each at offsets 16 to 19, and checks the
 * decoded sizes. Encode writes exactly the bytes Decode reads, so a header survives a round trip
 * unchanged.
 */
#include "world/map_header.h"

#include <string>

namespace {

uint32_t ReadU32(const uint8_t* p) {
    // Least significant byte first: the bytes 0x10 0x00 0x00 0x00 give 16.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

MapHeader DecodeMapHeader(const uint8_t bytes[MapHeaderSize]) {
    MapHeader h;
    h.identifier = ReadU32(bytes);
    h.dataSize = ReadU32(bytes + 4);
    h.mapWidth = ReadU32(bytes + 8);
    h.mapHeight = ReadU32(bytes + 12);
    h.chipWidth = bytes[16];
    h.chipHeight = bytes[17];
    h.layerCount = bytes[18];
    h.bitsPerChip = bytes[19];
    return h;
}

void EncodeMapHeader(const MapHeader& h, uint8_t bytes[MapHeaderSize]) {
    WriteU32(bytes, h.identifier);
    WriteU32(bytes + 4, h.dataSize);
    WriteU32(bytes + 8, h.mapWidth);
    WriteU32(bytes + 12, h.mapHeight);
    bytes[16] = h.chipWidth;
    bytes[17] = h.chipHeight;
    bytes[18] = h.layerCount;
    bytes[19] = h.bitsPerChip;
}

base::Result<void> CheckMapHeader(const MapHeader& h) {
    if (h.chipWidth == 0 || h.chipHeight == 0) return base::Fail("has a tile size of 0");
    if (h.mapWidth == 0 || h.mapHeight == 0 || h.mapWidth > MaxMapSide ||
        h.mapHeight > MaxMapSide) {
        return base::Fail("has a map size of " + std::to_string(h.mapWidth) + "x" +
                          std::to_string(h.mapHeight) + " tiles (1 to " +
                          std::to_string(MaxMapSide) + " a side)");
    }
    // Widened to 64 bits so 4096 x 4096 = 16,777,216 cannot wrap; extra bytes beyond width times
    // height are allowed.
    if (uint64_t{h.dataSize} < uint64_t{h.mapWidth} * h.mapHeight) {
        return base::Fail("holds fewer tile bytes than its width times its height");
    }
    return base::Ok();
}
