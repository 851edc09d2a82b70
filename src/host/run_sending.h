// The score server as a player reaches it from the command line: sending a run and waiting for its
// verdict, and fetching the day's seed. Nothing here runs unless the player asked for it.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

enum class SendOutcome {
    Verified,     // the server verified the run
    Rejected,     // the server refused or rejected it, or gave no verdict in time
    Unreachable,  // no answer came
};

// Posts the replay text under the name and waits for the verdict, printing one line for the
// player: "verified: score S, stage K, rank R" or "rejected: REASON" on standard output, or why
// there is no verdict on standard error.
SendOutcome SendRun(const std::string& server, const std::string& name,
                    const std::string& replayText);

// The seed of the day from the server's /api/daily, or why there is none.
base::Result<uint32_t> FetchDailySeed(const std::string& server);
