/*
 * Moves stage maps between disk and a TileGrid. LoadMapFile reads every byte and ParseMapFile
 * splits off the header. HeaderProblems must come back empty before TileLayer copies the tiles
 * out. EncodeMapFile and SaveMapFile write a one-layer, 8-bit header followed by the grid's bytes.
 */
#include "map_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace stages {

base::Result<MapFile> ParseMapFile(const std::vector<uint8_t>& bytes) {
    // Only the header's length is judged here; a body that is too short is left for HeaderProblems
    // to report.
    if (bytes.size() < MapHeaderSize) {
        return base::Fail("file is " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                          std::to_string(MapHeaderSize) + "-byte header");
    }
    MapFile map;
    map.header = DecodeMapHeader(bytes.data());
    map.body.assign(bytes.begin() + MapHeaderSize, bytes.end());
    return map;
}

base::Result<MapFile> LoadMapFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return base::Fail("cannot open the file");
    // The extra parentheses keep this from parsing as a function declaration; the whole file is
    // read at once.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Reaching end of file sets eof and fail but not bad, so only a real read error fails here; a
    // short file goes on to ParseMapFile's length check.
    if (in.bad()) return base::Fail("cannot read the file");
    return ParseMapFile(bytes);
}

std::vector<std::string> HeaderProblems(const MapFile& map) {
    std::vector<std::string> problems;
    const MapHeader& h = map.header;
    bool sizeSane = true;
    if (h.mapWidth < 1 || h.mapWidth > MaxMapSide || h.mapHeight < 1 || h.mapHeight > MaxMapSide) {
        problems.push_back("map size " + std::to_string(h.mapWidth) + "x" +
                           std::to_string(h.mapHeight) + " is outside 1.." +
                           std::to_string(MaxMapSide) + " tiles a side");
        sizeSane = false;
    }
    if (h.chipWidth != ChipSize || h.chipHeight != ChipSize) {
        problems.push_back("chips are " + std::to_string(h.chipWidth) + "x" +
                           std::to_string(h.chipHeight) + " pixels, not " +
                           std::to_string(ChipSize) + "x" + std::to_string(ChipSize));
    }
    if (sizeSane) {
        // Widened before multiplying so two 32-bit sides cannot wrap; a 10x8 map, for example,
        // needs a dataSize of at least 80.
        uint64_t cells = static_cast<uint64_t>(h.mapWidth) * h.mapHeight;
        if (h.dataSize < cells) {
            problems.push_back("header says " + std::to_string(h.dataSize) +
                               " bytes of tile data, fewer than the " + std::to_string(cells) +
                               " tiles of the map");
        }
    }
    // Checked whatever the size verdict: the bytes the header promises must actually be in the
    // file.
    if (map.body.size() < h.dataSize) {
        problems.push_back("file holds " + std::to_string(map.body.size()) +
                           " bytes of tile data, the header says " + std::to_string(h.dataSize));
    }
    // The checks above are stricter than the game's; should they ever miss what the game refuses,
    // the game's own words say it.
    if (problems.empty()) {
        // Asked only once the stricter checks pass, so its message appears only for headers they
        // let through.
        if (base::Result<void> playable = CheckMapHeader(h); !playable) {
            problems.push_back("the game refuses it: it " + playable.error());
        }
    }
    return problems;
}

TileGrid TileLayer(const MapFile& map) {
    TileGrid grid(static_cast<int>(map.header.mapWidth), static_cast<int>(map.header.mapHeight));
    // Copies width*height bytes from the body, which is enough only when HeaderProblems was empty
    // (body size at least dataSize, dataSize at least width*height); any bytes beyond the tile
    // count are dropped.
    std::memcpy(grid.tiles.data(), map.body.data(), grid.tiles.size());
    return grid;
}

std::vector<uint8_t> EncodeMapFile(const TileGrid& grid) {
    MapHeader h{};
    h.identifier = MapIdentifier;
    h.mapWidth = static_cast<uint32_t>(grid.width);
    h.mapHeight = static_cast<uint32_t>(grid.height);
    // dataSize is exactly the tile count, so a file written here passes both dataSize checks in
    // HeaderProblems.
    h.dataSize = static_cast<uint32_t>(grid.tiles.size());
    h.chipWidth = ChipSize;
    h.chipHeight = ChipSize;
    h.layerCount = 1;
    h.bitsPerChip = 8;
    std::vector<uint8_t> out(MapHeaderSize);
    EncodeMapHeader(h, out.data());
    out.insert(out.end(), grid.tiles.begin(), grid.tiles.end());
    return out;
}

bool SaveMapFile(const std::string& path, const TileGrid& grid, std::string* error) {
    std::vector<uint8_t> bytes = EncodeMapFile(grid);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot create the file";
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so testing the stream afterwards also catches a write
    // that failed during the flush.
    out.close();
    if (!out) {
        *error = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace stages
