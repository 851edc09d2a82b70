// Turning a freshly loaded map's marks into actors.
#pragma once

// Spawns an actor for every mark of game.map, row by row so each list holds its actors in the
// order of their tiles, and turns the marks into floor. Counts the collectibles into
// game.collectiblesLeft. The stage load has checked that the task pool holds every actor.
void StageSpawnActors();
