// A 64-bit digest of where the game stands: the scene, the rules' counters, the map's tiles and
// every actor's position and state. Two runs that hash alike pass by pass played alike, so a
// replay that drifts shows the first pass where it left its recording.
#pragma once

#include <cstdint>

uint64_t GameStateHash();
