/*
 * Judges replay files either on the calling thread alone or with workers that each take the next
 * unjudged index from a shared counter. A worker stores its verdict in that index's slot under the
 * lock and signals; the calling thread waits for slot 0, then 1, and so on, so the sink sees files
 * in order however the workers finish.
 */
#include "verify/replay_files.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/size_limits.h"
#include "platform/platform.h"

namespace verify {

namespace {

// A failed read returns read false with the reader's reason and a default verdict.
JudgedFile JudgeFile(const std::string& path, const std::string& dataFolder) {
    JudgedFile judged;
    const base::Result<std::string> text = plat::ReadWholePlainFile(path, plat::MaxReplayFileBytes);
    if (!text) {
        judged.readError = text.error();
        return judged;
    }
    judged.read = true;
    judged.verdict = VerifyReplay(*text, dataFolder);
    return judged;
}

// The files still to judge and the verdicts not yet handed on, shared by the workers and the
// thread that hands them on in order.
struct Shared {
    // References only: JudgeReplayFiles joins every worker before these go out of scope.
    const std::vector<std::string>& paths;
    const std::string& dataFolder;
    std::atomic<size_t> nextFile{0};
    std::mutex lock;
    std::condition_variable judgedOne;
    std::vector<std::optional<JudgedFile>> judged;
};

void Work(Shared* shared) {
    for (;;) {
        // Each index goes to exactly one worker; an index past the end stops it.
        const size_t index = shared->nextFile.fetch_add(1);
        if (index >= shared->paths.size()) return;
        JudgedFile judged = JudgeFile(shared->paths[index], shared->dataFolder);
        {
            const std::lock_guard<std::mutex> hold(shared->lock);
            shared->judged[index] = std::move(judged);
        }
        shared->judgedOne.notify_one();
    }
}

}  // namespace

void JudgeReplayFiles(const std::vector<std::string>& paths, const std::string& dataFolder,
                      int jobs, const JudgedFileSink& sink) {
    // Jobs 4 with three files gives three threads when MaxVerifyJobs allows three; no files gives
    // one, hence no workers.
    const size_t threads = std::min(static_cast<size_t>(std::clamp(jobs, 1, MaxVerifyJobs)),
                                    std::max<size_t>(paths.size(), 1));
    Shared shared{paths, dataFolder, {}, {}, {}, {}};
    shared.judged.resize(paths.size());
    std::vector<std::thread> workers;
    if (threads > 1) {
        for (size_t i = 0; i < threads; ++i) {
            try {
                workers.emplace_back(Work, &shared);
            } catch (const std::system_error&) {
                break;  // the system lends no more threads: those started do the work
            }
        }
    }
    if (workers.empty()) {
        for (size_t index = 0; index < paths.size(); ++index) {
            sink(index, JudgeFile(paths[index], dataFolder));
        }
        return;
    }
    for (size_t index = 0; index < paths.size(); ++index) {
        JudgedFile judged;
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            // Later files may finish first; they wait in their slots until this loop reaches them.
            shared.judgedOne.wait(hold, [&] { return shared.judged[index].has_value(); });
            judged = std::move(*shared.judged[index]);
            shared.judged[index].reset();
        }
        // The sink runs outside the lock, so workers keep storing verdicts meanwhile.
        sink(index, judged);
    }
    for (std::thread& worker : workers) worker.join();
}

}  // namespace verify
