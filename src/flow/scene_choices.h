// What one game session's scene controller keeps beside the game state: the stage every new game
// begins at, and the game's wish to end the run (answered to the loop through GameRunEnd). A
// session (flow/session.h) holds one and makes it current on its thread.
#pragma once

#include <cstdint>

struct SceneChoices {
    int32_t startStage = 1;
    // The title's "game end", cleared by GameReset (as F2 in the same pass takes it back).
    bool quitChosen = false;
    bool stageRefused = false;  // a stage that could not be loaded
};

extern thread_local constinit SceneChoices* currentSceneChoices;

// Makes `choices` the ones this thread's scenes use; nullptr: the process's own.
void UseSceneChoices(SceneChoices* choices);
