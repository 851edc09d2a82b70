// The scene task: one task whose procedure is the current scene. A scene changes by storing
// another procedure in the scene task, which runs from the next frame on; play, when it hands over
// at the end of the player's sequence, also runs the new procedure's first step at once, so the
// next scene begins in the frame the stage ends.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/task.h"

// The scene's counters in the scene task's work area, zero on entry to every scene. Word 1 and
// word 2 mean different things to different scenes; the procedures below name them. The state
// digest reads the counter and the two words whatever the scene.
struct SceneRecord {
    int32_t counter;
    int32_t word1;
    int32_t word2;
    // Play only: the closing wipe it made once the player's sequence was over (null when the pool
    // had no slot for one), and whether it has made it.
    Task* closingWipe;
    int32_t closingWipeMade;
};
static_assert(std::is_standard_layout_v<SceneRecord> && sizeof(SceneRecord) <= TaskWorkSize);

// Title and game over: the blink of the selected item and the item selected.
inline int32_t& MenuBlink(SceneRecord* scene) { return scene->word1; }
inline int32_t& MenuSelection(SceneRecord* scene) { return scene->word2; }
// Stage clear: the bonus for the time left, and 1 when the clear earned a life.
inline int32_t& ClearTimeBonus(SceneRecord* scene) { return scene->word1; }
inline int32_t& ClearExtraLife(SceneRecord* scene) { return scene->word2; }
// Ending: 1 once the player has asked to leave.
inline int32_t& EndingExitRequested(SceneRecord* scene) { return scene->word1; }

SceneRecord* SceneRecordOf(Task* task);
// Clears the whole 1024-byte work area of the scene task.
void SceneRecordClear(Task* task);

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
