// The game run in this process for the frame benchmark, on the headless back end: started as the
// program starts with --stage, brought into play and put back to the start of play at will.
#pragma once

#include <cstdint>

namespace framebench {

constexpr uint32_t kSeed = 1;

// One pass of RunProgram's loop; false when the pass would leave the loop or reset the game,
// which no input of ours asks for.
bool LoopPass();
// `count` passes with these pad bits held.
bool RunPasses(int count, uint32_t pad);
// Start-up, the title, the stage intro, and play once the opening wipe is gone.
bool StartGame(int stage);
void EndGame();
// The stage afresh, as the intro hands over to play, from the fixed seed and past the wipe.
bool RestartPlay();

bool PlayerAlive();
int ActorCount();
uint64_t SurfaceHash();

}  // namespace framebench
