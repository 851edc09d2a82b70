// The camera: a 320x240 view that follows the player and stays on the map.
#pragma once

// Puts the player's sprite origin 144 pixels from the left and 104 from the top of the view
// whenever the map allows. On a map narrower (or lower) than the view the offset is negative and
// the map shows against the right (or bottom) edge.
void CameraFollow();
