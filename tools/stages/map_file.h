// Reading and writing stage map files: a 20-byte little-endian header (read and written by the
// game's own procedures), then the tile layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "world/map_header.h"

namespace stages {

// The game reads any tile size; the enemies' whole-tile steps work only with this one.
constexpr int ChipSize = 32;
// What the stage builder writes into a header's identifier: "ZQMP". The game never checks it.
constexpr uint32_t MapIdentifier = 0x504D515Au;

// The tile layer: one byte per tile, row by row from the top.
struct TileGrid {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> tiles;

    TileGrid() = default;
    TileGrid(int w, int h, uint8_t fill = 0)
        : width(w), height(h), tiles(static_cast<size_t>(w) * h, fill) {}
    bool Inside(int column, int row) const {
        return column >= 0 && row >= 0 && column < width && row < height;
    }
    bool OnEdge(int column, int row) const {
        return column == 0 || row == 0 || column == width - 1 || row == height - 1;
    }
    uint8_t At(int column, int row) const {
        return tiles[static_cast<size_t>(row) * width + column];
    }
    uint8_t& At(int column, int row) { return tiles[static_cast<size_t>(row) * width + column]; }
};

// A map file as found on disk: the header and whatever bytes follow it.
struct MapFile {
    MapHeader header{};
    std::vector<uint8_t> body;
};

// Splits raw bytes into header and body. Fails only when the header itself is cut short.
base::Result<MapFile> ParseMapFile(const std::vector<uint8_t>& bytes);
base::Result<MapFile> LoadMapFile(const std::string& path);

// Everything wrong with the header (empty when the tile layer can be taken from the body). Never
// empty for a header the game's stage load refuses.
std::vector<std::string> HeaderProblems(const MapFile& map);

// The tile layer; only meaningful when HeaderProblems is empty.
TileGrid TileLayer(const MapFile& map);

std::vector<uint8_t> EncodeMapFile(const TileGrid& grid);
bool SaveMapFile(const std::string& path, const TileGrid& grid, std::string* error);

}  // namespace stages
