// The camera: a 320x240 view that follows a position (the player's) and stays on the map.
#pragma once

#include <cstdint>

// Puts the position (tenths of a pixel, the followed sprite's top-left corner) 144 pixels from the
// left and 104 from the top of the view whenever the map allows, into game.cameraX and cameraY.
// On a map narrower (or lower) than the view the offset is negative and the map shows against the
// right (or bottom) edge. Without a map nothing changes.
void CameraFollow(int32_t x, int32_t y);

// Where a map position (tenths of a pixel) lands on the 320x240 picture under the camera. False
// when it lies so far off any surface that the platform's int coordinates cannot hold it: there
// is nothing to draw then.
bool MapToScreen(int32_t x, int32_t y, int* screenX, int* screenY);
