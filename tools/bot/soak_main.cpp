// zq_soak: a long headless run of the real game on random but valid input, to shake out crashes,
// sanitizer reports and leaks. Every so often it holds F2 to start over, and each new game begins
// at the next stage in turn, so every stage is played. The resident memory is sampled as it goes;
// once the first round of stages is over it must not grow.
//
//   zq_soak [--frames N] [--seed N] [--game DIR] [--slack KIB]
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "base/replay.h"
#include "bot_folder.h"
#include "core/frame_loop.h"
#include "core/task_names.h"
#include "flow/scene.h"
#include "flow/session.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace {

constexpr int32_t StageCount = 15;
// Passes between restarts: long enough to get through the title and the intro into play.
constexpr int64_t RoundPasses = 4000;
constexpr int64_t SamplePasses = 1000;

struct Soak {
    int64_t frames = 1000000;
    uint32_t seed = 1;
    int64_t slackKib = 256;  // a log kept of every sound played grew by ~450 KiB a million frames
    std::string gameDir = ZQ_GAME_DIR;
    std::mt19937 random;
    uint32_t mask = 0;
    int64_t holdLeft = 0;
    int32_t nextStage = 2;
    int64_t baselineKib = -1;  // resident memory once every stage has been played once
    int64_t peakKib = 0;
    int64_t firstKib = -1;
    int64_t endKib = 0;
    uint32_t stagesPlayed = 0;  // bit N: stage N was seen in play
};

Soak soak;

int64_t ResidentKib() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    long long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// A player's hands at random: a direction or two, now and then button 1, each held a while.
uint32_t RandomMask() {
    uint32_t mask = 0;
    const uint32_t roll = soak.random() % 100;
    if (roll < 80) mask |= Game().buttonMasks[soak.random() % 4];
    if (roll >= 70 && roll < 80) mask |= Game().buttonMasks[soak.random() % 4];
    if (roll >= 96) mask |= Game().buttonMasks[Button1];
    return mask;
}

void BeforePass() {
    const int64_t pass = Loop().passesRun;
    bool f2 = false;
    if (pass > 0 && pass % RoundPasses == 0) {
        // The restart begins the next stage in turn at "game start".
        SetStartStage(soak.nextStage);
        soak.nextStage = soak.nextStage % StageCount + 1;
        f2 = true;
    }
    if (--soak.holdLeft <= 0) {
        soak.mask = RandomMask();
        soak.holdLeft = 1 + static_cast<int64_t>(soak.random() % 40);
    }
    // On the title and the result screens button 1 moves things on; keep it coming. The title's
    // other choice ends the program, so there only button 1 is pressed.
    uint32_t mask = soak.mask;
    if (Game().player == nullptr && pass % 16 < 2) mask |= Game().buttonMasks[Button1];
    const Task* scene = Loop().sceneTask;
    if (scene && std::strcmp(TaskProcName(scene->proc), "TitleRun") == 0) {
        mask = pass % 16 < 2 ? Game().buttonMasks[Button1] : 0;
    }
    plat::Replay one;
    one.steps.push_back({1, mask, false, f2});
    plat::PlayReplay(one);
}

void AfterPass() {
    const int64_t pass = Loop().passesRun;
    if (Game().player != nullptr && Game().stage >= 1 && Game().stage <= StageCount) {
        soak.stagesPlayed |= 1u << Game().stage;
    }
    if (pass % SamplePasses != 0) return;
    const int64_t kib = ResidentKib();
    if (soak.firstKib < 0) soak.firstKib = kib;
    if (pass == RoundPasses * StageCount) soak.baselineKib = kib;
    if (soak.baselineKib >= 0 && kib > soak.peakKib) soak.peakKib = kib;
    soak.endKib = kib;
}

bool Parse(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        char* end = nullptr;
        const long long v = std::strtoll(argv[i + 1], &end, 10);
        const bool number = end != argv[i + 1] && *end == '\0' && v >= 0;
        if (arg == "--frames" && number && v >= RoundPasses * StageCount * 2) {
            soak.frames = v;
        } else if (arg == "--seed" && number && v <= 0xFFFFFFFFll) {
            soak.seed = static_cast<uint32_t>(v);
        } else if (arg == "--slack" && number) {
            soak.slackKib = v;
        } else if (arg == "--game") {
            soak.gameDir = argv[i + 1];
        } else {
            std::fprintf(stderr, "zq_soak: bad option %s %s\n", argv[i], argv[i + 1]);
            return false;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(
            stderr, "usage: zq_soak [--frames N (>= %lld)] [--seed N] [--slack KIB] [--game DIR]\n",
            static_cast<long long>(RoundPasses * StageCount * 2));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Parse(argc, argv)) return 2;
    std::string error;
    const std::string folder = EnterPlayFolder(soak.gameDir, &error);
    if (folder.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    soak.random.seed(soak.seed);
    SessionStart start;
    start.seed = soak.seed;
    start.backend = plat::Backend::Headless;
    start.save = SaveKeeping::File;  // data.dat of the scratch folder, as a player's game has
    // As the game runs for a player: no state dump, so no log of sounds.
    start.soundLog = false;
    const std::unique_ptr<Session> session = NewSession(start);
    UseSession(session.get());
    RunControl control;
    control.maxPasses = soak.frames;
    control.beforePass = BeforePass;
    control.afterPass = AfterPass;
    const int result = RunProgram(control);
    RemovePlayFolder(folder);

    std::printf("zq_soak: %" PRId64 " frames, exit %d; resident memory: %" PRId64
                " KiB at the first sample, %" PRId64 " KiB after every stage once, peak %" PRId64
                " KiB after that, %" PRId64 " KiB at the end\n",
                Loop().passesRun, result, soak.firstKib, soak.baselineKib, soak.peakKib,
                soak.endKib);
    if (result != 0 || Loop().passesRun != soak.frames) {
        std::fprintf(stderr, "zq_soak: the game ended after %" PRId64 " of %" PRId64 " frames\n",
                     Loop().passesRun, soak.frames);
        return 1;
    }
    const int played = __builtin_popcount(soak.stagesPlayed);
    std::printf("zq_soak: %d of %d stages played\n", played, StageCount);
    if (played != StageCount) {
        std::fprintf(stderr, "zq_soak: not every stage was played\n");
        return 1;
    }
    if (soak.baselineKib < 0 || soak.peakKib > soak.baselineKib + soak.slackKib) {
        std::fprintf(stderr,
                     "zq_soak: resident memory grew by %" PRId64 " KiB (allowed %" PRId64 " KiB)\n",
                     soak.peakKib - soak.baselineKib, soak.slackKib);
        return 1;
    }
    return 0;
}
