// The score server as a player reaches it from the command line: sending a run and waiting for its
// verdict, and fetching the day's seed. Nothing here runs unless the player asked for it.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

enum class SendOutcome {
    Verified,       // the server verified the run
    Rejected,       // the server refused the request or rejected the run
    NotJudgedYet,   // the server could not judge it; it is tried again later (no rejection)
    SentByAnother,  // another player sent the same run first; it counts under their name
    Busy,           // the server's queue is full, for this address or for all: try again later
    Unreachable,    // no answer came, or none that gives a verdict in time
};

// Posts the replay text under the name and waits for the verdict, printing one line for the
// player on standard output when the server answered: "verified: score S, stage K, rank R",
// "rejected: REASON", "not judged yet: ...", "sent by another player first: REASON" or
// "busy: the server is busy; try again in N s (REASON)"; or why there is no answer on standard
// error. Whatever the server wrote is shown as text, escaped.
SendOutcome SendRun(const std::string& server, const std::string& name,
                    const std::string& replayText);

// The seed of the day from the server's /api/daily, or why there is none.
base::Result<uint32_t> FetchDailySeed(const std::string& server);

// The day's best verified daily run under these rules, to race: who played it and its replay.
struct BoardRun {
    std::string name;
    std::string replayText;
};
// From /api/daily's date, the top of that day's board and the run's replay; or why there is none
// ("no run of today's daily challenge is verified yet" when the day's board is empty).
base::Result<BoardRun> FetchDailyBestRun(const std::string& server, int rules);
