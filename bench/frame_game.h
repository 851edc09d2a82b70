// The game run in this process for the frame benchmark, on the headless back end: started as the
// program starts with --stage, brought into play and put back to the start of play at will. Its
// passes are the program's own (ProgramPass), under a run control that ends the run on F2.
#pragma once

#include <cstdint>

namespace framebench {

constexpr uint32_t kSeed = 1;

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
