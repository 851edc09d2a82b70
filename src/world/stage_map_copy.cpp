/*
 * Takes and restores a by-value copy of the stage map: the fields plus all dataSize tile bytes,
 * written back into Game().map reusing its tile buffer when sizes match and keeping its sheet
 * handle.
 */
#include "world/stage_map_copy.h"

#include <algorithm>

#include "state/game_state.h"

std::optional<StageMapCopy> CopyStageMap(const StageMap* map) {
    if (map == nullptr) return std::nullopt;
    StageMapCopy copy;
    copy.map = *map;
    // Cleared so the copy shares no buffer or file handle with the live map.
    copy.map.tiles = nullptr;
    copy.map.file = 0;
    copy.tiles.assign(map->tiles, map->tiles + map->header.dataSize);
    return copy;
}

void PutBackStageMap(const std::optional<StageMapCopy>& copy) {
    if (!copy) {
        StageMapFree(Game().map);
        Game().map = nullptr;
        return;
    }
    StageMap* map = Game().map;
    if (map == nullptr) {
        map = new StageMap{};
        map->chipImage = StageChipSheetLoad();
    } else if (map->header.dataSize != copy->map.header.dataSize) {
        delete[] map->tiles;
        map->tiles = nullptr;
    }
    // The old buffer is kept only when dataSize matched; otherwise it was freed above and a fresh
    // one is made.
    uint8_t* tiles = map->tiles != nullptr ? map->tiles : new uint8_t[copy->tiles.size()];
    std::copy(copy->tiles.begin(), copy->tiles.end(), tiles);
    const int32_t chipImage = map->chipImage;
    *map = copy->map;
    map->tiles = tiles;
    map->chipImage = chipImage;
    map->file = 0;
    Game().map = map;
}
