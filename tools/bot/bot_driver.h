// The bot's hands: before every pass of the game's own loop it decides which pad bits a player
// would hold, and hands them to the platform's input exactly as a replay would. In play it walks
// the planned route and checks each next step by playing the game on from a snapshot of its
// session, then going back to the snapshot to take the step it chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Session;

struct BotSettings {
    int32_t stage = 0;     // 0: the whole game from the title and back; else stage N alone
    int32_t horizon = 48;  // passes simulated ahead of a step before it is taken
    int64_t passLimit = 0;
};

struct BotOutcome {
    bool finished = false;    // reached what the run set out to reach
    int64_t passes = 0;       // passes of the loop in the run
    int64_t endingPass = -1;  // first pass that ran the ending (whole runs)
    int32_t livesLost = 0;
    int32_t lookaheads = 0;        // steps that were checked by simulation and found deadly
    std::vector<uint64_t> hashes;  // the state digest after every pass
    std::string failure;           // why the run stopped short
};

// The bot plays `session`, which must outlive the run and be current while it runs.
void BotInstall(const BotSettings& settings, Session& session);
// Called by the loop before each pass takes its input, and after each pass.
void BotBeforePass();
void BotAfterPass();
const BotOutcome& BotResult();
