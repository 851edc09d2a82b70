// A verdict as one line of JSON, as `zq --verify` prints it and a score board stores it:
// {"status":"verified"|"rejected","score":N,"stage":N,"passes":N,"rules":N,"seed":N,"reason":"..."}
#pragma once

#include <string>

#include "verify/run_verdict.h"

namespace verify {

const char* StatusName(RunVerdict::Status status);
// Without a line break at the end.
std::string VerdictJsonLine(const RunVerdict& verdict);

}  // namespace verify
