// A copy of the running stage's map as it stands (its marks turned to floor, its blocks broken),
// for a session's snapshot to put back later. The map is the one thing of a running game that
// lives outside the session's own record, so a snapshot holds it by value.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "world/stage_map.h"

struct StageMapCopy {
    StageMap map;  // its fields; tiles and file are not used
    std::vector<uint8_t> tiles;
};

// The copy of `map`; none for no map.
std::optional<StageMapCopy> CopyStageMap(const StageMap* map);

// Makes Game().map what `copy` holds: the map in place takes the copy's fields and tiles and keeps
// its tile sheet; with no map in place one is made, taking the sheet anew as a load does; with no
// copy the map in place is freed.
void PutBackStageMap(const std::optional<StageMapCopy>& copy);
