// The rules a stage map must keep so the game can load and run it safely.
#pragma once

#include <vector>

#include "stage_contents.h"

namespace stages {

// The task pool has 128 slots, one of them the root. During play every actor holds two (itself
// and its draw task), and the frame close, scene, pause overlay, HUD and transition one each.
constexpr int PoolTasks = 127;
constexpr int StageFixedTasks = 5;
constexpr int TasksPerActor = 2;
constexpr int MaxActors = (PoolTasks - StageFixedTasks) / TasksPerActor;

// Exactly one player start and at least one goal mark.
std::vector<Finding> CheckMarks(const StageContents& stage);

std::vector<Finding> CheckTaskPool(const StageContents& stage);

// Nothing the player or an enemy can reach may lie on the map's edge, and no enemy may walk onto
// an empty (0) tile: the game's tile look-ups have no bounds checks, and an enemy's direction
// test lets it onto the empty tile.
std::vector<Finding> CheckEnclosure(const StageContents& stage);

}  // namespace stages
