#include "verify/verdict_json.h"

#include <nlohmann/json.hpp>

namespace verify {

const char* StatusName(RunVerdict::Status status) {
    return status == RunVerdict::Status::Verified ? "verified" : "rejected";
}

std::string VerdictJsonLine(const RunVerdict& verdict) {
    const nlohmann::ordered_json line = {
        {"status", StatusName(verdict.status)},
        {"score", verdict.score},
        {"stage", verdict.stage},
        {"passes", verdict.passes},
        {"rules", verdict.rules},
        {"seed", verdict.seed},
        {"reason", verdict.reason},
    };
    // A reason quotes the replay's own text, already made printable; a stray byte would still
    // not make the line invalid.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace verify
