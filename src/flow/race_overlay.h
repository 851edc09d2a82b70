// What the player sees of a race, drawn over the player's picture after the game has drawn it:
// the ghost's player, translucent and tinted, where its own game has it; its name and the score
// difference in the top right corner; a clear's gap for a few seconds; the totals once the game
// is over. Draws only; changes nothing the rules see, and leaves the draw state as it found it.
#pragma once
#include "flow/race.h"

// The tint the ghost is drawn with: its colours pulled towards a pale blue, which none of the
// player's own sprites is, so the two cannot be taken for each other.
constexpr int GhostTintRed = 110;
constexpr int GhostTintGreen = 190;
constexpr int GhostTintBlue = 255;

// Draws the race on the current draw target (the player's session current).
void DrawRaceOverlay(const Race& race);
