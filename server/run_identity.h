// A run's identity: what the verifier judges, and nothing else. Two replays that differ only in
// what the reader skips (comments, blank lines, line endings), in how the steps are cut (one
// step of 10 passes or two of 5 with the same input) or in input after the judged game's end are
// the same run, and the board keeps it under the name of whoever sent it first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/replay.h"

namespace scores {

// The replay as one canonical text: its seed, rules, game and starting save, then its steps with
// neighbours of the same input merged, cut after passLimit passes when one is given.
std::string NormalisedRun(const plat::Replay& replay, std::optional<int64_t> passLimit);

// SHA-256 of the whole parsed input, normalised: known at submission, before any play.
std::string SubmittedIdentity(const plat::Replay& replay);

// SHA-256 of the input up to the end of the judged game (the passes the verifier played): known
// once the run is judged, and equal for runs that differ only after their game ended.
std::string JudgedIdentity(const plat::Replay& replay, int64_t passesPlayed);

}  // namespace scores
