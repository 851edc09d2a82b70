#include "run_identity.h"

#include <vector>

#include "daily_seed.h"

namespace scores {
namespace {

bool SameInput(const plat::ReplayStep& a, const plat::ReplayStep& b) {
    return a.pad == b.pad && a.escape == b.escape && a.f2 == b.f2;
}

}  // namespace

std::string NormalisedRun(const plat::Replay& replay, std::optional<int64_t> passLimit) {
    // Merged first, then cut: how the input was split into steps never shows. Counts are summed
    // in 64 bits, so merging never wraps a step's count.
    std::vector<std::pair<plat::ReplayStep, int64_t>> merged;
    int64_t left = passLimit.value_or(INT64_MAX);
    for (const plat::ReplayStep& step : replay.steps) {
        if (left <= 0) break;
        const int64_t count = std::min<int64_t>(step.count, left);
        left -= count;
        if (!merged.empty() && SameInput(merged.back().first, step)) {
            merged.back().second += count;
        } else {
            merged.emplace_back(step, count);
        }
    }
    std::string out = "seed " + std::to_string(replay.seed) + "\nrules " +
                      std::to_string(replay.rules) + "\ngame " + std::to_string(replay.game) + "\n";
    // A replay without a save line starts from an empty save; one naming an empty save is told
    // apart all the same, as the reader tells them apart.
    out += replay.hasStartingSave ? "save " + std::to_string(replay.startFurthestStage) + " " +
                                        std::to_string(replay.startHiscore) + "\n"
                                  : "nosave\n";
    for (const auto& [step, count] : merged) {
        out += std::to_string(count) + " " + std::to_string(step.pad) +
               (step.escape ? " esc" : "") + (step.f2 ? " f2" : "") + "\n";
    }
    return out;
}

std::string SubmittedIdentity(const plat::Replay& replay) {
    return Sha256Hex(NormalisedRun(replay, std::nullopt));
}

std::string JudgedIdentity(const plat::Replay& replay, int64_t passesPlayed) {
    return Sha256Hex(NormalisedRun(replay, passesPlayed));
}

}  // namespace scores
