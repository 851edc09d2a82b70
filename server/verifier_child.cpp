#include "verifier_child.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

namespace scores {
namespace {

// A child that neither finishes nor spends CPU (stuck on something) is ended after this many
// times its CPU allowance in wall-clock time.
constexpr int WallClockPerCpuSecond = 4;
constexpr int PollMs = 1000;
// The verdict is a few hundred bytes; anything longer is not a verdict.
constexpr size_t VerdictBytesMax = 64 * 1024;
// How a child says that an allocation failed: under its limit that is the limit, wherever in the
// game the allocation was (some of the game's own handlers would report it as something else).
constexpr int ExitMemoryLimit = 86;

[[noreturn]] void MemoryLimitReached() {
    _exit(ExitMemoryLimit);
}

RunOutcome Rejected(std::string reason) {
    RunOutcome out;
    out.kind = RunOutcome::Kind::Judged;
    out.verdict.status = RunStatus::Rejected;
    out.verdict.reason = std::move(reason);
    return out;
}

RunOutcome Fault(std::string what) {
    RunOutcome out;
    out.kind = RunOutcome::Kind::MachineFault;
    out.fault = std::move(what);
    return out;
}

std::string VerdictText(const Verdict& v) {
    nlohmann::json j = {{"status", RunStatusName(v.status)},
                        {"score", v.score},
                        {"stage", v.stage},
                        {"passes", v.passes},
                        {"rules", v.rules},
                        {"seed", v.seed},
                        {"reason", v.reason},
                        {"played", v.played}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ReadVerdict(const std::string& text, Verdict* v) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    try {
        const std::string status = j.at("status").get<std::string>();
        v->status = status == "verified" ? RunStatus::Verified : RunStatus::Rejected;
        v->score = j.at("score").get<int64_t>();
        v->stage = j.at("stage").get<int>();
        v->passes = j.at("passes").get<int64_t>();
        v->rules = j.at("rules").get<int>();
        v->seed = j.at("seed").get<uint64_t>();
        v->reason = j.at("reason").get<std::string>();
        v->played = j.at("played").get<int64_t>();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void ChildPlays(int out, pid_t parent, const std::string& replay,
                             const ReplayJudge& judge, const VerifyLimits& limits) {
    // The child dies with its worker, so a killed worker leaves nothing playing.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds),
                     static_cast<rlim_t>(limits.cpuSeconds) + 1};
    const rlimit memory{static_cast<rlim_t>(limits.memoryBytes),
                        static_cast<rlim_t>(limits.memoryBytes)};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_AS, &memory) != 0) _exit(1);
    std::set_new_handler(MemoryLimitReached);
    WriteAll(out, VerdictText(judge(replay)));
    _exit(0);
}

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of its CPU time a child must have used for a CPU signal to be its own: the kernel
// judges the limit on its precise clock, while the rusage read here is sampled, and fell short by
// about 2% in tests.
constexpr double CpuEarnedShare = 0.9;

// What the child's end says: a verdict, a limit the run itself reached, or the machine's fault.
// The kernel sends SIGXCPU at the CPU limit and SIGKILL a second later; a SIGKILL that comes
// before the child used its CPU time came from outside, and says nothing of the run.
RunOutcome Outcome(int status, const rusage& usage, const std::string& text,
                   const VerifyLimits& limits) {
    Verdict verdict;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadVerdict(text, &verdict)) {
        return {RunOutcome::Kind::Judged, verdict, {}, false};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == ExitMemoryLimit) {
        return Rejected("the verification exceeded its memory limit of " +
                        std::to_string(limits.memoryBytes >> 20) + " MiB");
    }
    const double cpu = CpuSeconds(usage);
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if ((sig == SIGXCPU || sig == SIGKILL) && cpu >= CpuEarnedShare * limits.cpuSeconds) {
            return Rejected("the verification exceeded its CPU-time limit of " +
                            std::to_string(limits.cpuSeconds) + " s");
        }
        return Fault("the verifying process ended on signal " + std::to_string(sig) + " after " +
                     std::to_string(static_cast<int>(cpu * 1000)) + " ms of CPU time");
    }
    if (WIFEXITED(status)) {
        return Fault("the verifying process exited with status " +
                     std::to_string(WEXITSTATUS(status)) + " and no verdict");
    }
    return Fault("the verifying process gave no verdict");
}

}  // namespace

RunOutcome VerifyInChild(const std::string& replay, const ReplayJudge& judge,
                         const VerifyLimits& limits, const std::function<void()>& waiting) {
    int fds[2];
    if (pipe(fds) != 0) {
        return Fault(std::string("the verifier could not start (no pipe: ") + std::strerror(errno) +
                     ")");
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        return Fault(std::string("the verifier could not start (no process: ") +
                     std::strerror(error) + ")");
    }
    if (child == 0) {
        close(fds[0]);
        ChildPlays(fds[1], parent, replay, judge, limits);
    }
    close(fds[1]);

    const auto started = std::chrono::steady_clock::now();
    const auto wallLimit = std::chrono::seconds(limits.cpuSeconds * WallClockPerCpuSecond + 5);
    std::string text;
    bool endedByWorker = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, PollMs);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
            if (text.size() > VerdictBytesMax) {
                kill(child, SIGKILL);
                break;
            }
            continue;
        }
        if (ready < 0 && errno != EINTR) break;
        waiting();
        if (std::chrono::steady_clock::now() - started > wallLimit) {
            kill(child, SIGKILL);
            endedByWorker = true;
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (endedByWorker) {
        // Neither finished nor used its CPU time: stuck on the machine, not on the rules.
        return Fault("the verifying process was stuck for " + std::to_string(wallLimit.count()) +
                     " s and was ended");
    }
    return Outcome(status, usage, text, limits);
}

}  // namespace scores
