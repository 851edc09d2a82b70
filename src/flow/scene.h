// The scene task: one task whose procedure is the current scene. A scene changes by storing
// another procedure in the scene task; a switch made by a lower-priority task (the player) takes
// effect later in the same frame, one made by the scene itself on the next frame.
#pragma once

#include <cstdint>

#include "core/task.h"

// The scene's counters in the scene task's work area, zero on entry to every scene. Word 1 and
// word 2 mean different things to different scenes.
struct SceneRecord {
    int32_t counter;
    int32_t word1;  // blink (title, game over), timeBonus (stage clear), exitRequested (ending)
    int32_t word2;  // selection (title, game over), extraLife (stage clear)
};

SceneRecord* SceneRecordOf(Task* task);
// Clears the whole 1024-byte work area of the scene task.
void SceneRecordClear(Task* task);
void SceneSwitch(TaskProc proc);

// The boot frame: loads every asset, resets the game and enters the title.
void SceneBoot(Task* task);
// The stage every new game begins at (1 unless a tester asks for another).
void SetStartStage(int32_t stage);
// Back to the start stage with 3 lives and score 0; the stage's tasks are removed and all sounds stop.
void GameReset();
// Removes the stage's tasks; with teardownOnly 0 it then starts stage game.stage afresh.
void StageReset(int32_t teardownOnly);
// Chooses the next scene: the stage intro while lives remain, else the game over.
void SceneRoute(Task* task);

void StopAllSounds();
// Program end: the stage's tasks, the map, the animation sets, the sound table and the lists.
void GameTeardown();
