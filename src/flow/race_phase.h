// Where a game stands, as a race between two games reads it: the stage it is on and whether it is
// playing that stage (its intro or play), showing its clear, at the title, or elsewhere (the game
// over, the end screen, the first passes). Both games of a race are read the same way, so their
// stages start and end at the same points of their scenes.
#pragma once
#include <cstdint>

enum class RaceScene {
    Title,
    Intro,     // a stage's intro, before its play or after a life lost
    Play,      // the stage in play: the player is on the map
    Cleared,   // the stage's clear and its results
    Elsewhere  // the game over, the end screen, the start-up passes
};

struct RacePhase {
    RaceScene scene = RaceScene::Elsewhere;
    int32_t stage = 0;
};

// The phase of the game current on this thread.
RacePhase CurrentRacePhase();

// Finds the pass each stage starts in: the first pass of a stage's intro or play after any other
// stage, or after the title. A life lost or a continue after the game over goes on with the same
// stage, not a new start of it; a new game from the title starts its first stage again.
struct StageStarts {
    int32_t lastStage = 0;  // the stage last played since the title; 0 for none
};

// The stage that starts with this phase, or 0 for none.
int32_t StageStartedBy(StageStarts* starts, const RacePhase& phase);
