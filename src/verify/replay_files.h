// Many replay files judged in one process: each on a thread of its own among `jobs`, in a session
// of its own (VerifyReplay), the verdicts handed back in the order the files were given.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/options.h"
#include "verify/run_verdict.h"

namespace verify {

struct JudgedFile {
    bool read = false;      // false: the file could not be read, and readError says why
    std::string readError;  // the file reader's one-line reason
    RunVerdict verdict;     // when read
};

// Called on the calling thread, once per file, in the order of paths, as soon as that file and
// every one before it are judged (a listing can show its first lines while the rest are played).
using JudgedFileSink = std::function<void(size_t index, const JudgedFile& judged)>;

// Reads and judges every file, the game's data looked for in dataFolder first (as --data). jobs is
// clamped to 1..MaxVerifyJobs and to the number of files; with one job, or when no thread can be
// started, the calling thread judges them all itself.
void JudgeReplayFiles(const std::vector<std::string>& paths, const std::string& dataFolder,
                      int jobs, const JudgedFileSink& sink);

}  // namespace verify
