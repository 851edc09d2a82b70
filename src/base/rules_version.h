// The version of the game's rules. A run is its inputs, and the rules turn them into a score; a
// replay says which rules it was recorded under, so a run is only ever judged by the rules it was
// played with. Bump this in the same commit that changes the hash trace of any recorded run.
#pragma once

namespace base {

constexpr int RulesVersion = 1;

// A replay that names no rules was recorded before replays named them, under the first.
constexpr int RulesOfUnmarkedReplay = 1;

}  // namespace base
