/*
 * Keeps the camera on the map as it follows a position, and places map positions on the picture
 * relative to the cameraX and cameraY that CameraFollow last stored; both divide tenths of a pixel
 * by ten.
 */
#include "world/camera.h"

#include <limits>

#include "state/game_state.h"
#include "world/stage_map.h"

void CameraFollow(int32_t x, int32_t y) {
    if (Game().map == nullptr) return;
    int32_t cx = x / 10 - 144;
    int32_t cy = y / 10 - 104;
    const MapHeader& h = Game().map->header;
    // In 64 bits because mapWidth is unsigned: a map of 8 tiles of 32 pixels gives 256 - 320 = -64
    // instead of wrapping.
    const int64_t maxX = int64_t{Game().chipWidth} * h.mapWidth - 320;
    const int64_t maxY = int64_t{Game().chipHeight} * h.mapHeight - 240;
    // The low bound first, so on a small map the high bound wins.
    if (cx < 0) cx = 0;
    if (cx > maxX) cx = static_cast<int32_t>(maxX);
    if (cy < 0) cy = 0;
    if (cy > maxY) cy = static_cast<int32_t>(maxY);
    Game().cameraX = cx;
    Game().cameraY = cy;
}

bool MapToScreen(int32_t x, int32_t y, int* screenX, int* screenY) {
    // Computed in 64 bits so that subtracting the camera from an extreme position cannot overflow
    // before the range check.
    const int64_t destX = static_cast<int64_t>(x / 10) - Game().cameraX;
    const int64_t destY = static_cast<int64_t>(y / 10) - Game().cameraY;
    constexpr int64_t Low = std::numeric_limits<int>::min(), High = std::numeric_limits<int>::max();
    if (destX < Low || destX > High || destY < Low || destY > High) return false;
    *screenX = static_cast<int>(destX);
    *screenY = static_cast<int>(destY);
    return true;
}
