// Loading a stage: read the map file and check that it can be played safely. The marks stay in the
// grid for the actors' spawn, which the stage reset runs next.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/size_limits.h"
#include "core/task.h"
#include "outside/outside_file.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

int FreeTaskSlots() {
    int free = 0;
    for (const Task& t : TaskPool()) free += t.inUse == 0;
    return free;
}

// Reads the header and the tile block into the map, or says what is wrong; `name` becomes the file
// as messages name it (the member of its archive, or the path).
base::Result<void> ReadMapFile(const std::string& path, StageMap* map, std::string* name) {
    map->file = plat::OpenFile(path.c_str(), 0);
    if (map->file == 0) {
        // A member found but damaged, or a file over its ceiling, says so in its own words.
        const std::string problem = plat::LastAssetProblem();
        if (problem.empty()) return base::Fail("cannot be opened");
        name->clear();
        return base::Fail(problem);
    }
    *name = plat::FileShownName(map->file);
    // The open has already held the file to the asset ceiling; the map's own is checked here.
    const int64_t fileSize = plat::OpenFileSize(map->file);
    if (fileSize < 0) return base::Fail("cannot be opened");
    if (fileSize > plat::MaxMapFileBytes) {
        return base::Fail(outside::TooLarge(plat::MaxMapFileBytes));
    }
    uint8_t header[MapHeaderSize];
    if (plat::ReadFile(header, MapHeaderSize, map->file) != static_cast<int64_t>(MapHeaderSize)) {
        return base::Fail("is shorter than its 20-byte header");
    }
    map->header = DecodeMapHeader(header);
    const MapHeader& h = map->header;
    if (base::Result<void> playable = CheckMapHeader(h); !playable) return playable;
    if (uint64_t{h.dataSize} > static_cast<uint64_t>(fileSize) - MapHeaderSize) {
        return base::Fail("is shorter than its header says");
    }
    map->tiles = new uint8_t[h.dataSize];
    if (plat::ReadFile(map->tiles, h.dataSize, map->file) != static_cast<int64_t>(h.dataSize)) {
        return base::Fail("is shorter than its header says");
    }
    if (plat::CloseFile(map->file) == 0) map->file = 0;
    return base::Ok();
}

// Whether the map's marks can be spawned, or what is wrong with them.
base::Result<void> CheckMarks(const StageMap& map) {
    const MapHeader& h = map.header;
    const size_t tileCount = size_t{h.mapWidth} * h.mapHeight;
    int players = 0, actors = 0;
    bool goal = false;
    for (size_t i = 0; i < tileCount; ++i) {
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
        return base::Fail(players == 0 ? "has no player start"
                                       : "has " + std::to_string(players) + " player starts");
    }
    // Every actor takes two tasks once its draw task exists; the HUD and the wipe one each.
    const int needed = actors * 2 + 2;
    if (needed > FreeTaskSlots()) {
        return base::Fail("holds " + std::to_string(actors) +
                          " actors, more than the task pool can run");
    }
    return base::Ok();
}

}  // namespace

std::string StagePath(int32_t stage) {
    char path[260];
    std::snprintf(path, sizeof path, "map_t/area%02d.fmf", stage);
    return path;
}

TileView TilesOf(const StageMap& map) {
    return {map.tiles, map.header.mapWidth, map.header.mapHeight};
}

uint8_t TileAt(const StageMap& map, int32_t column, int32_t row) {
    return TilesOf(map).At(column, row);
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

int32_t StageChipSheetLoad() {
    return plat::LoadImage("grp_t/char.png", 0);
}

base::Result<void> StageLoad() {
    const std::string path = StagePath(Game().stage);
    if (Game().map) {
        StageMapFree(Game().map);
        Game().map = nullptr;
    }
    StageMap* map = new StageMap{};
    map->chipImage = -1;
    std::string name = path;
    base::Result<void> playable = ReadMapFile(path, map, &name);
    if (playable) playable = CheckMarks(*map);
    if (!playable) {
        StageMapFree(map);
        // A problem found by the open names its file itself.
        return base::Fail(name.empty() ? playable.error() : name + " " + playable.error());
    }
    Game().map = map;
    const MapHeader& h = map->header;
    Game().chipWidth = h.chipWidth;
    Game().chipHeight = h.chipHeight;
    map->chipImage = StageChipSheetLoad();
    map->viewColumns = 320 / h.chipWidth + 2;
    map->viewRows = 240 / h.chipHeight + 2;
    // The fifteen stages all draw in theme 0. The later themes stay: --stage takes up to 99 and a
    // data folder may hold maps for such stages.
    map->theme = Game().stage <= 20 ? 0 : Game().stage <= 40 ? 1 : 2;
    return base::Ok();
}
