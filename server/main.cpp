// zq-scores: a score board whose every score is the one the game's rules gave a run's inputs.
//   serve     the HTTP front and N verifier workers
//   verify    one verifier worker on its own (more machines can share one store)
//   hide      takes a run off the board
//   reverify  plays every decided run again and lists those whose result changed
//   requeue   queues the runs the machine failed to judge ("not judged yet") again
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/rules_version.h"
#include "daily_seed.h"
#include "host/game_files.h"
#include "http_front.h"
#include "verify/run_verdict.h"
#include "worker.h"

namespace {

constexpr int ExitUsage = 2;

const char* const Usage =
    "usage: zq-scores serve --store URL [--listen HOST:PORT] [--workers N (0: none)] [--site DIR]\n"
    "                       [--threads N] [--connections-per-client N] [--trusted-proxy ADDR]...\n"
    "       zq-scores verify --store URL\n"
    "       zq-scores hide ID --store URL\n"
    "       zq-scores reverify --store URL [--workers N]\n"
    "       zq-scores requeue --store URL\n"
    "URL is sqlite:PATH or postgresql://...\n"
    "the game's data: [--data DIR] (else where the game looks for it)\n"
    "where a run is played: in its worker's own process, bounded by the game's ceilings\n"
    "  (2,000,000 passes, the sizes of what it reads); a crash there ends that worker, never\n"
    "  the front, and the run is played again; or, with --isolate, in a child process per run\n"
    "  under [--cpu-seconds N] (60) and [--memory-mib N] (1024), refused without --isolate\n"
    "limits: [--lease-seconds N] [--submissions-per-minute N] [--queued-per-client N]\n"
    "        [--queue-max N]\n";

struct Arguments {
    std::string command;
    std::string target;
    std::string store;
    std::string listen = "127.0.0.1:8615";
    std::string site;
    // Where the verifier finds the game's data; empty: where the game looks for it.
    std::string data;
    int workers = static_cast<int>(std::thread::hardware_concurrency());
    scores::WorkerOptions worker;
    int perMinute = 30;
    scores::FrontOptions front;
    // --cpu-seconds or --memory-mib was given: they bound a child per run, so --isolate is needed.
    bool childLimitsGiven = false;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "zq-scores: %s\n", message.c_str());
    std::exit(ExitUsage);
}

int Number(const std::string& option, const std::string& text, int max, int min = 1) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < min || n > max) {
        Fail(option + " takes a number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return static_cast<int>(n);
}

bool IsAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

Arguments Parse(int argc, char** argv) {
    if (argc < 2) Fail(std::string("no command\n") + Usage);
    Arguments a;
    a.command = argv[1];
    if (a.command == "--help" || a.command == "-h") {
        std::fputs(Usage, stdout);
        std::exit(0);
    }
    if (a.workers < 1) a.workers = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--store") {
            a.store = value();
        } else if (arg == "--listen") {
            a.listen = value();
        } else if (arg == "--site") {
            a.site = value();
        } else if (arg == "--data") {
            a.data = value();
        } else if (arg == "--workers") {
            a.workers = Number(arg, value(), 256, 0);
        } else if (arg == "--isolate") {
            a.worker.isolation = scores::Isolation::ChildPerRun;
        } else if (arg == "--cpu-seconds") {
            a.worker.limits.cpuSeconds = Number(arg, value(), 3600);
            a.childLimitsGiven = true;
        } else if (arg == "--memory-mib") {
            a.worker.limits.memoryBytes = int64_t{Number(arg, value(), 1 << 20)} << 20;
            a.childLimitsGiven = true;
        } else if (arg == "--lease-seconds") {
            a.worker.leaseSeconds = Number(arg, value(), 86400);
        } else if (arg == "--threads") {
            a.front.threads = Number(arg, value(), 256);
        } else if (arg == "--connections-per-client") {
            a.front.connectionsPerClient = Number(arg, value(), 1'000'000);
        } else if (arg == "--trusted-proxy") {
            a.front.trustedProxies.push_back(value());
            if (!IsAddress(a.front.trustedProxies.back())) Fail(arg + " takes an IP address");
        } else if (arg == "--queued-per-client") {
            a.front.queueCaps.perClient = Number(arg, value(), 1'000'000);
        } else if (arg == "--queue-max") {
            a.front.queueCaps.total = Number(arg, value(), 100'000'000);
        } else if (arg == "--submissions-per-minute") {
            a.perMinute = Number(arg, value(), 1'000'000);
        } else if (a.command == "hide" && a.target.empty() && arg[0] != '-') {
            a.target = arg;
        } else {
            Fail("unknown option " + arg + "\n" + Usage);
        }
    }
    if (a.store.empty()) Fail("--store is needed\n" + std::string(Usage));
    if (a.childLimitsGiven && a.worker.isolation != scores::Isolation::ChildPerRun) {
        Fail("--cpu-seconds and --memory-mib limit a child process per run: they need --isolate");
    }
    a.worker.storeUrl = a.store;
    return a;
}

std::string dataFolder;

// A verifier without the game's data would reject every run it took, and a verdict is final: a
// process that verifies does not start without it.
void RequireGameData() {
    const GameFiles files = LocateGameFiles(dataFolder);
    if (files.assetsFound) return;
    std::string why = MissingAssetsMessage(files);
    if (why.rfind("zq: ", 0) == 0) why.erase(0, 4);
    Fail("the verifier needs the game's data (--data DIR): " + why);
}

// Runs in a worker (in-process: on a thread of its own, in a fresh game session), or in its child
// under --isolate.
scores::Verdict Judge(const std::string& replay) {
    const verify::RunVerdict v = verify::VerifyReplay(replay, dataFolder);
    scores::Verdict out;
    out.status = v.status == verify::RunVerdict::Status::Verified ? scores::RunStatus::Verified
                                                                  : scores::RunStatus::Rejected;
    out.score = v.score;
    out.stage = v.stage;
    out.passes = v.passes;
    out.rules = v.rules;
    out.seed = v.seed;
    out.reason = v.reason;
    out.played = v.played;
    return out;
}

int Serve(const Arguments& a) {
    scores::FrontOptions front = a.front;
    const auto colon = a.listen.rfind(':');
    if (colon == std::string::npos) Fail("--listen takes HOST:PORT");
    front.host = a.listen.substr(0, colon);
    front.port = Number("--listen's port", a.listen.substr(colon + 1), 65535);
    front.storeUrl = a.store;
    front.siteDir = a.site;
    front.rulesVersion = base::RulesVersion;
    front.submissionsPerMinute = a.perMinute;
    {
        // The schema exists before the workers look for runs.
        scores::RunsStore store(scores::OpenConnection(a.store));
        store.EnsureSchema();
    }
    // The workers are forked before the front starts a thread. With none, this front relies on
    // `zq-scores verify` workers elsewhere.
    if (a.workers > 0) scores::StartWorkerPool(a.workers, a.worker, Judge);
    return scores::RunFront(front);
}

int Hide(const Arguments& a) {
    const auto parsed = scores::ParseRunId(a.target);
    if (!parsed) Fail("hide takes a run's id, a number from 1 to 9223372036854775807");
    const long long id = *parsed;
    scores::RunsStore store(scores::OpenConnection(a.store));
    store.EnsureSchema();
    if (!store.Hide(id)) {
        std::fprintf(stderr, "zq-scores: no run %lld\n", id);
        return 1;
    }
    std::printf("run %lld is off the board\n", id);
    return 0;
}

int Requeue(const Arguments& a) {
    scores::RunsStore store(scores::OpenConnection(a.store));
    store.EnsureSchema();
    std::printf("%lld runs queued again\n", static_cast<long long>(store.RequeueUnjudged()));
    return 0;
}

// What a share's exit status says: how many runs changed, capped, or that the machine failed to
// judge one (that run is not counted as changed: only the rules change a verdict).
constexpr int ShareChangedMax = 100;
constexpr int ShareMachineFault = 101;

// Plays every k-th run of the list from `first`; returns how many changed.
int ReverifyShare(const std::vector<scores::StoredResult>& runs, size_t first, size_t step,
                  const scores::WorkerOptions& options) {
    int changed = 0;
    bool faulted = false;
    for (size_t i = first; i < runs.size(); i += step) {
        const scores::StoredResult& run = runs[i];
        const scores::RunOutcome outcome = scores::PlayRun(run.replay, Judge, options, [] {});
        if (outcome.kind == scores::RunOutcome::Kind::MachineFault) {
            faulted = true;
            std::printf("run %lld: not judged: %s\n", static_cast<long long>(run.id),
                        outcome.fault.c_str());
            std::fflush(stdout);
            // A verification stuck on a thread that cannot be stopped: this share ends here.
            if (outcome.processMustEnd) break;
            continue;
        }
        const scores::Verdict& v = outcome.verdict;
        if (v.status != run.status || v.score != run.score) {
            ++changed;
            std::printf("run %lld: was %s %lld, now %s %lld%s%s\n", static_cast<long long>(run.id),
                        scores::RunStatusName(run.status), static_cast<long long>(run.score),
                        scores::RunStatusName(v.status), static_cast<long long>(v.score),
                        v.reason.empty() ? "" : ": ", v.reason.c_str());
            std::fflush(stdout);
        }
    }
    return faulted ? ShareMachineFault : std::min(changed, ShareChangedMax);
}

// The runs are shared among --workers processes (single-threaded, so under --isolate each may
// fork the children that play; a crash in the rules in-process ends only its share); each reports
// its count of changed runs in its exit status.
int Reverify(const Arguments& a) {
    std::vector<scores::StoredResult> runs;
    {
        scores::RunsStore store(scores::OpenConnection(a.store));
        store.EnsureSchema();
        runs = store.DecidedRuns();
    }
    const size_t sharers = static_cast<size_t>(std::max(1, a.workers));
    std::vector<pid_t> children;
    for (size_t k = 0; k < sharers; ++k) {
        const pid_t child = fork();
        if (child == 0) _exit(ReverifyShare(runs, k, sharers, a.worker));
        if (child > 0) children.push_back(child);
    }
    int changed = 0;
    bool complete = children.size() == sharers;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) <= ShareChangedMax) {
            changed += WEXITSTATUS(status);
        } else {
            complete = false;
        }
    }
    std::printf("reverify: %zu runs played again by rules %d, %d changed%s\n", runs.size(),
                base::RulesVersion, changed,
                complete ? "" : " (some runs were not judged or a share did not finish)");
    return changed == 0 && complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments a = Parse(argc, argv);
    dataFolder = a.data;
    const bool verifies =
        (a.command == "serve" && a.workers > 0) || a.command == "verify" || a.command == "reverify";
    if (verifies) RequireGameData();
    try {
        if (a.command == "serve") return Serve(a);
        if (a.command == "verify") return scores::RunWorker(a.worker, Judge);
        if (a.command == "hide") return Hide(a);
        if (a.command == "reverify") return Reverify(a);
        if (a.command == "requeue") return Requeue(a);
    } catch (const scores::StoreError& e) {
        std::fprintf(stderr, "zq-scores: %s\n", e.what());
        return 1;
    }
    Fail("unknown command " + a.command + "\n" + Usage);
}
