// Loading a stage: read the map file, check that it can be played safely, then turn its spawn
// marks into actors and floor and start the HUD, the opening wipe and the music.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame_loop.h"
#include "core/task.h"
#include "flow/game_state.h"
#include "flow/hud.h"
#include "flow/transition.h"
#include "platform/platform.h"
#include "platform/size_limits.h"
#include "world/spawn.h"
#include "world/stage_map.h"

namespace {

constexpr size_t HeaderSize = sizeof(MapHeader);
// Large enough for any stage a person would make, small enough that positions in tenths of a
// pixel stay far inside 32 bits.
constexpr uint32_t MaxMapSide = 4096;

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

MapHeader DecodeHeader(const uint8_t* bytes) {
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

int FreeTaskSlots() {
    int free = 0;
    for (const Task& t : taskPool) free += t.inUse == 0;
    return free;
}

// Reads the header and the tile block into the map. An empty string, or what is wrong; `name`
// becomes the file as messages name it (the member of its archive, or the path).
std::string ReadMapFile(const std::string& path, StageMap* map, std::string* name) {
    map->file = plat::OpenFile(path.c_str(), 0);
    if (map->file == 0) {
        // A member found but damaged, or a file over its ceiling, says so in its own words.
        const std::string problem = plat::LastAssetProblem();
        if (problem.empty()) return "cannot be opened";
        name->clear();
        return problem;
    }
    *name = plat::FileShownName(map->file);
    const int64_t fileSize = plat::FileSize(path.c_str());
    if (fileSize < 0) return "cannot be opened";
    if (fileSize > plat::MaxMapFileBytes) {
        return "is larger than the " + std::to_string(plat::MaxMapFileBytes / plat::MiB) +
               " MiB allowed";
    }
    uint8_t header[HeaderSize];
    if (plat::ReadFile(header, HeaderSize, map->file) != static_cast<int64_t>(HeaderSize)) {
        return "is shorter than its 20-byte header";
    }
    map->header = DecodeHeader(header);
    const MapHeader& h = map->header;
    if (h.chipWidth == 0 || h.chipHeight == 0) return "has a tile size of 0";
    if (h.mapWidth == 0 || h.mapHeight == 0 || h.mapWidth > MaxMapSide ||
        h.mapHeight > MaxMapSide) {
        return "has a map size of " + std::to_string(h.mapWidth) + "x" +
               std::to_string(h.mapHeight) + " tiles (1 to 4096 a side)";
    }
    if (uint64_t{h.dataSize} < uint64_t{h.mapWidth} * h.mapHeight) {
        return "holds fewer tile bytes than its width times its height";
    }
    if (uint64_t{h.dataSize} > static_cast<uint64_t>(fileSize) - HeaderSize) {
        return "is shorter than its header says";
    }
    map->tiles = new uint8_t[h.dataSize];
    if (plat::ReadFile(map->tiles, h.dataSize, map->file) != static_cast<int64_t>(h.dataSize)) {
        return "is shorter than its header says";
    }
    if (plat::CloseFile(map->file) == 0) map->file = 0;
    return "";
}

// What the map's marks will spawn, or what is wrong with them.
std::string CheckMarks(const StageMap& map) {
    const MapHeader& h = map.header;
    const size_t cells = size_t{h.mapWidth} * h.mapHeight;
    int players = 0, actors = 0;
    bool goal = false;
    for (size_t i = 0; i < cells; ++i) {
        const SpawnKind kind = SpawnKindOf(map.tiles[i]);
        if (kind == SpawnKind::None) continue;
        if (kind == SpawnKind::Goal) {
            if (goal) continue;  // only the first goal mark spawns
            goal = true;
        }
        players += kind == SpawnKind::Player;
        ++actors;
    }
    if (players != 1) {
        return players == 0 ? "has no player start" : "has " + std::to_string(players) +
                                                          " player starts";
    }
    // Every actor takes two tasks once its draw task exists; the HUD and the wipe one each.
    const int needed = actors * 2 + 2;
    if (needed > FreeTaskSlots()) {
        return "holds " + std::to_string(actors) + " actors, more than the task pool can run";
    }
    return "";
}

void Refuse(const std::string& name, const std::string& why) {
    if (name.empty()) {
        std::fprintf(stderr, "zq: %s\n", why.c_str());
    } else {
        std::fprintf(stderr, "zq: %s %s\n", name.c_str(), why.c_str());
    }
    frameLoop.exitCode = 1;
}

}  // namespace

std::string StagePath(int32_t stage) {
    char path[260];
    std::snprintf(path, sizeof path, "map_t/area%02d.fmf", stage);
    return path;
}

uint8_t TileAt(const StageMap& map, int32_t column, int32_t row) {
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= map.header.mapWidth ||
        static_cast<uint32_t>(row) >= map.header.mapHeight) {
        return Tile::Empty;
    }
    return map.tiles[static_cast<size_t>(row) * map.header.mapWidth + column];
}

void StageMapFree(StageMap* map) {
    if (map == nullptr) return;
    delete[] map->tiles;
    map->tiles = nullptr;
    if (map->file != 0 && plat::CloseFile(map->file) == 0) map->file = 0;
    // Each load takes the tile sheet anew, so the old one goes with its map.
    plat::FreeImage(map->chipImage);
    delete map;
}

bool StageLoad() {
    const std::string path = StagePath(game.stage);
    if (game.map) {
        StageMapFree(game.map);
        game.map = nullptr;
    }
    StageMap* map = new StageMap{};
    map->chipImage = -1;
    std::string name = path;
    std::string why = ReadMapFile(path, map, &name);
    if (why.empty()) why = CheckMarks(*map);
    if (!why.empty()) {
        StageMapFree(map);
        Refuse(name, why);
        return false;
    }
    game.map = map;
    const MapHeader& h = map->header;
    game.chipWidth = h.chipWidth;
    game.chipHeight = h.chipHeight;
    map->chipImage = plat::LoadImage("grp_t/char.png", 0);
    game.collectiblesLeft = 0;
    map->viewColumns = 320 / h.chipWidth + 2;
    map->viewRows = 240 / h.chipHeight + 2;
    map->theme = game.stage <= 20 ? 0 : game.stage <= 40 ? 1 : 2;

    // Row by row, so each list holds its actors in the order of their tiles.
    for (uint32_t row = 0; row < h.mapHeight; ++row) {
        for (uint32_t column = 0; column < h.mapWidth; ++column) {
            uint8_t& tile = map->tiles[size_t{row} * h.mapWidth + column];
            const int32_t x = static_cast<int32_t>(column * h.chipWidth * 10);
            const int32_t y = static_cast<int32_t>(row * h.chipHeight * 10);
            if (SpawnAt(tile, x, y)) tile = Tile::Floor;
        }
    }
    HudCreate();
    TransitionCreate(OpenWipe);
    plat::PlaySound(game.sounds[SoundMusic], 3, 1);
    return true;
}
