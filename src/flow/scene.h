// The scene task: one task whose procedure is the current scene. A scene changes by storing
// another procedure in the scene task, which runs from the next frame on; play, when it hands over
// at the end of the player's sequence, also runs the new procedure's first step at once, so the
// next scene begins in the frame the stage ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/game_hooks.h"
#include "core/task.h"

// Each scene keeps its own record in the scene task's work area, zero on entry to every scene.
// Every record begins with the scene's counter and then two 32-bit words of its own (or unused
// room for them): the state digest reads those three words whatever the scene (SceneLeadingWords).

// The title and the game over.
struct MenuRecord {
    int32_t counter;    // game over: runs waited before its menu fades in
    int32_t blink;      // runs into the blink cycle of the selected item
    int32_t selection;  // 0 the first item, 1 the second
};
// The stage-clear results.
struct StageClearRecord {
    int32_t counter;
    int32_t timeBonus;  // the bonus for the time left
    int32_t extraLife;  // 1 when the clear earned a life
};
// The end screen.
struct EndingRecord {
    int32_t counter;
    int32_t exitRequested;  // 1 once the player has asked to leave
    int32_t unused;
};
// The stage intro and play.
struct PlayRecord {
    int32_t counter;  // the intro's runs
    int32_t unused[2];
    // Play only: the closing wipe it made once the player's sequence was over (null when the pool
    // had no slot for one), and whether it has made it.
    Task* closingWipe;
    int32_t closingWipeMade;
};
// What the state digest reads of any scene's record.
struct SceneLeadingWords {
    int32_t counter;
    int32_t words[2];
};

template <typename Record>
constexpr bool IsSceneRecord() {
    return std::is_standard_layout_v<Record> && sizeof(Record) >= sizeof(SceneLeadingWords) &&
           offsetof(Record, counter) == 0;
}
static_assert(IsSceneRecord<MenuRecord>() && IsSceneRecord<StageClearRecord>() &&
              IsSceneRecord<EndingRecord>() && IsSceneRecord<PlayRecord>() &&
              IsSceneRecord<SceneLeadingWords>());

// The scene task's work area as the record of the scene running in it.
template <typename Record>
Record* SceneRecordOf(Task* task) {
    static_assert(IsSceneRecord<Record>());
    return TaskRecord<Record>(task);
}
// Clears the whole 1024-byte work area of the scene task.
void SceneRecordClear(Task* task);

// The boot frame: loads every asset, resets the game and enters the title.
void SceneBoot(Task* task);
// The stage every new game begins at (1 unless a tester asks for another).
void SetStartStage(int32_t stage);
// Back to the start stage with StartingLives and score 0; the stage's tasks are removed and all
// sounds stop; a "game end" chosen in the same pass is taken back.
void GameReset();

// What StageReset does once the stage's tasks are removed.
enum class StageResetKind {
    RemoveOnly,   // between stages, and before the next scene loads one
    StartAfresh,  // load stage Game().stage and start it: actors, HUD, opening wipe, music
};
// False when the stage was refused (its map cannot be played safely): the run then ends.
bool StageReset(StageResetKind kind);

// The title's "game end": the run ends after this pass.
void ChooseQuit();
// The game's wish to end the run, for the frame loop (Hooks().runEnd).
RunEnd GameRunEnd();
// Chooses the next scene: the stage intro while lives remain, else the game over.
void SceneRoute(Task* task);

void StopAllSounds();
// Program end: the stage's tasks, the map, the animation sets, the sound table and the lists.
void GameTeardown();
