// Replays: the input of every pass of the main loop, as text.
//
//   zq-replay 1
//   seed 12345
//   rules 1            <- the rules it was recorded under; without the line, rules 1
//   game 2             <- the game of the session the run is (a kept run holds the session's
//                         input from its start); without the line, the first
//   save 3 12000       <- the furthest stage and high score of the save the session started
//                         with (a kept run); played back in memory, never written
//   # comment lines and blank lines are ignored
//   120 0              <- for 120 passes the pad mask is 0x0 and no key is down
//   10 14 f2           <- for 10 passes the mask is 0x14 (right + button 1) and F2 is down
//   1 0 esc
//
// Each step line is `COUNT MASK [esc] [f2]`, MASK in hexadecimal. After the last step there is no
// input. Playing back a recording of a run gives exactly that run again (with the same seed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/rules_version.h"

namespace plat {

struct ReplayStep {
    uint32_t count = 0;
    uint32_t pad = 0;
    bool escape = false;
    bool f2 = false;
};

struct Replay {
    uint32_t seed = 0;
    int rules = base::RulesOfUnmarkedReplay;
    int game = 1;  // which game of the session, counting from 1, the run is
    // The save the session started from, when the replay names it.
    bool hasStartingSave = false;
    int32_t startFurthestStage = 0;
    int32_t startHiscore = 0;
    std::vector<ReplayStep> steps;
};

// The replay, or a one-line message naming the line for anything malformed.
base::Result<Replay> ParseReplay(const std::string& text);
std::string FormatReplay(const Replay& replay);
// The passes the replay's steps cover: after them there is no input.
int64_t ReplayPasses(const Replay& replay);

// From the next pass on, input comes from the replay instead of the devices.
void PlayReplay(const Replay& replay);
// From the next pass on, every pass's input is recorded, under this build's rules.
void StartRecording(uint32_t seed);
// What has been recorded so far.
const Replay& RecordedReplay();

}  // namespace plat
