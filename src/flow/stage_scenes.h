// The scenes that carry a game from stage to stage: the stage intro, play, the stage-clear
// results, the game over with "continue" and "game end", and the end screen.
#pragma once

#include "core/task.h"

void StageIntroEnter(Task* task);
void StageIntroRun(Task* task);
void StageIntroLeave(Task* task);
void PlayRun(Task* task);
void StageClearEnter(Task* task);
void StageClearRun(Task* task);
void StageClearLeave(Task* task);
void GameOverEnter(Task* task);
void GameOverRun(Task* task);
void GameOverLeave(Task* task);
void EndingEnter(Task* task);
void EndingRun(Task* task);
void EndingLeave(Task* task);

// Rules of the stage scenes.
constexpr int LastStage = 15;
constexpr int TimeBonusPerUnit = 10;
constexpr int FramesPerTimeUnit = 30;
constexpr int MaxLives = 99;
constexpr int StartingLives = 3;  // a new game and a continue after the game over
