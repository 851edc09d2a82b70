// Draws every visible tile of the current map into the draw target, walls and floor in the
// stage's theme. Every chip is drawn every frame; nothing is cached.
#pragma once

#include <cstdint>

// The chip drawn for a tile value in a theme.
uint8_t ThemedChip(uint8_t tile, int32_t theme);

void MapDraw(int32_t cameraX, int32_t cameraY);
