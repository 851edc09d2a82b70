// One frame of play, whole, on the busiest stage: the game runs headless in this process, and the
// drawing its frames do is replayed through SDL's software blitter (frame_replay.h). Each
// benchmark iteration is one frame:
//
//   Frame_Ours       one pass of RunProgram's loop: the input pump and every task of the ring
//                    (frame open, actor updates, the scene with camera and map, sprites, glows,
//                    HUD, frame close). The headless present does nothing and its clock wait only
//                    moves the virtual clock, so neither waiting nor presenting is in the figure;
//                    the stretch onto the back buffer is only noted there, not drawn.
//   FrameDraws_Ours  the frame's drawing calls alone, replayed through our compositor.
//   Frame_Sdl        the same calls through SDL_FillRect / SDL_BlitSurface.
//
// Repeatability: the game cannot be rewound, so play is restarted for every window of
// kWindowFrames frames, untimed: the stage is loaded afresh as the intro hands over to play, the
// generator reseeded and the opening wipe let run out. The window itself, consecutive frames with
// no input, is timed, and must end with the player alive and the surface as the recorded window
// left it, or the run stops with an error. The draw list is recorded from such a window, so all
// three benchmarks cover the same frames, and each runs a whole number of windows.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "compositor/draw_record.h"
#include "core/frame_loop.h"
#include "flow/stage_scenes.h"
#include "frame_game.h"
#include "frame_replay.h"
#include "platform/platform.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace {

namespace fs = std::filesystem;

using namespace framebench;

constexpr int kWindowFrames = 120;  // two seconds of play
constexpr int kTimedWindows = 50;   // per benchmark: 6000 frames

// A call that can change pixels of the surface.
bool OnSurface(const plat::DrawCall& c) {
    if (c.target == plat::BackBuffer) return false;
    if (c.kind == plat::DrawKind::Clear) return true;
    if (c.kind == plat::DrawKind::Region) {
        return plat::ImagePixels(c.image) && c.x < SurfaceWidth && c.y < SurfaceHeight &&
               int64_t{c.x} + c.width > 0 && int64_t{c.y} + c.height > 0;
    }
    return c.x < SurfaceWidth && c.y < SurfaceHeight && c.x2 > 0 && c.y2 > 0;
}

bool SameDraws(const std::vector<plat::DrawCall>& a, const std::vector<plat::DrawCall>& b) {
    auto fields = [](const plat::DrawCall& c) {
        // Not the image handle: a restart loads the stage's images under new handles.
        return std::tie(c.kind, c.target, c.x, c.y, c.srcX, c.srcY, c.width, c.height, c.x2, c.y2,
                        c.transparent, c.flipX, c.flipY, c.filled, c.colour, c.blendMode,
                        c.strength, c.brightRed, c.brightGreen, c.brightBlue, c.colourKey);
    };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fields(a[i]) != fields(b[i])) return false;
    }
    return true;
}

// ---- The session: the folder, the stage chosen, the recorded window ----

struct Session {
    std::string error;
    fs::path previousDir, folder;
    bool running = false;
    int stage = 0;
    std::vector<plat::DrawCall> calls;  // every drawing call of one window
    std::vector<size_t> frameStarts;    // where each frame's calls begin
    uint64_t windowHash = 0;            // the surface after the window
    std::unique_ptr<framebench::SdlReplay> sdl;

    Session();
    ~Session();
    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
    bool LayOutFolder();
    bool Window(std::vector<plat::DrawCall>* recorded, uint64_t* hash);
    // Records the window again, so the list names the images the stage has loaded now.
    bool Rerecord();
    bool ChooseStage();
    void PrintBreakdown() const;
    bool SetUpSdl();
};

bool Session::LayOutFolder() {
    previousDir = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "zq-frame-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return Fail("cannot make a working folder");
    folder = pattern;
    // The built game's assets and archives; data.dat and anything the game writes stay here.
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(ZQ_GAME_DIR, failed)) {
        const std::string name = entry.path().filename().string();
        if (name == "zq" || name == "data.dat") continue;
        fs::create_symlink(entry.path(), folder / name, failed);
        if (failed) break;
    }
    if (!failed) fs::current_path(folder, failed);
    if (failed) return Fail("cannot lay out the game folder in " + folder.string());
    return true;
}

bool Session::Window(std::vector<plat::DrawCall>* recorded, uint64_t* hash) {
    if (!RestartPlay()) return Fail("the stage did not come back into play");
    plat::DrawRecorder recorder;
    plat::SetDrawRecorder(&recorder);
    const bool ran = RunPasses(kWindowFrames, 0);
    plat::SetDrawRecorder(nullptr);
    if (!ran || !PlayerAlive()) return Fail("play did not go on for the whole window");
    *recorded = std::move(recorder.calls);
    *hash = SurfaceHash();
    return true;
}

bool Session::Rerecord() {
    std::vector<plat::DrawCall> again;
    uint64_t hash = 0;
    if (!Window(&again, &hash)) return false;
    if (hash != windowHash || !SameDraws(again, calls)) {
        return Fail("two windows of play from the same start drew different frames");
    }
    calls = std::move(again);
    return true;
}

// The busiest stage: the most drawing calls per frame, the most actors among equals. Every
// stage's window is also drawn through SDL and compared, so the replay is checked on every kind
// of drawing the stages show, glows included, which on some stages all lie off the screen.
bool Session::ChooseStage() {
    struct Figures {
        int stage = 0, actors = 0;
        double draws = 0, onSurface = 0, blended = 0;  // per frame
        bool alive = false;
        framebench::Agreement sdl;
    };
    std::vector<Figures> all;
    for (int s = 1; s <= LastStage; ++s) {
        if (!StartGame(s)) return Fail("stage " + std::to_string(s) + " did not reach play");
        running = true;
        Figures f;
        f.stage = s;
        f.actors = ActorCount();
        std::vector<plat::DrawCall> recorded;
        uint64_t hash = 0;
        f.alive = Window(&recorded, &hash);
        f.draws = static_cast<double>(recorded.size()) / kWindowFrames;
        for (const plat::DrawCall& c : recorded) {
            f.onSurface += OnSurface(c) ? 1.0 / kWindowFrames : 0;
            f.blended += OnSurface(c) && c.blendMode != plat::BlendNone ? 1.0 / kWindowFrames : 0;
        }
        framebench::SdlReplay replay(Loop().surface);
        if (f.alive && !replay.Add(recorded, &error)) return false;
        if (f.alive) f.sdl = framebench::CompareFrames(recorded, replay, Loop().surface);
        all.push_back(f);
        EndGame();
        running = false;
    }
    error.clear();  // a stage whose player died is only no candidate
    std::printf(
        "Stages in play (%d frames from seed %u, no input), per frame; SDL against ours "
        "in the frame that matches worst:\n",
        kWindowFrames, kSeed);
    std::printf("  stage  actors  draws  on the surface  blended there  SDL equal  within 2\n");
    const Figures* best = nullptr;
    for (const Figures& f : all) {
        std::printf("  %5d  %6d  %5.1f  %14.1f  %13.1f  %8.2f%%  %7.2f%%%s\n", f.stage, f.actors,
                    f.draws, f.onSurface, f.blended, 100 * f.sdl.equal, 100 * f.sdl.within2,
                    f.alive ? "" : "  (the player died: no candidate)");
        if (f.alive && f.sdl.within2 < 0.99) {
            return Fail("the SDL replay does not draw what ours draws on stage " +
                        std::to_string(f.stage));
        }
        if (f.alive && (!best || f.draws > best->draws ||
                        (f.draws == best->draws && f.actors > best->actors))) {
            best = &f;
        }
    }
    if (!best) return Fail("no stage stayed in play for a whole window");
    stage = best->stage;
    return true;
}

// What one frame of the window draws, by kind, averaged.
void Session::PrintBreakdown() const {
    std::set<int> hud = {Game().iconsImage};
    for (int32_t cell : Game().digitGlyphs.cells) hud.insert(cell);
    for (int32_t cell : Game().textGlyphs.cells) hud.insert(cell);
    double clears = 0, chips = 0, glows = 0, hudDraws = 0, sprites = 0, boxes = 0, present = 0;
    for (const plat::DrawCall& c : calls) {
        if (c.target == plat::BackBuffer) {
            ++present;
        } else if (c.kind == plat::DrawKind::Clear) {
            ++clears;
        } else if (c.kind == plat::DrawKind::Box) {
            ++boxes;
        } else if (Game().map && c.image == Game().map->chipImage) {
            ++chips;
        } else if (c.blendMode == plat::BlendAdd) {
            ++glows;
        } else if (hud.count(c.image)) {
            ++hudDraws;
        } else {
            ++sprites;
        }
    }
    const double n = kWindowFrames;
    std::printf(
        "Busiest: stage %d, %d actors, %.1f drawing calls a frame: %.0f clear, %.1f map "
        "chips, %.1f sprites, %.1f additive glows, %.1f HUD icons and digits, %.1f boxes, "
        "%.0f stretch to the back buffer\n\n",
        stage, ActorCount(), calls.size() / n, clears / n, chips / n, sprites / n, glows / n,
        hudDraws / n, boxes / n, present / n);
}

// The SDL replay of every frame, set up before anything is timed, and where each frame begins.
bool Session::SetUpSdl() {
    frameStarts = framebench::FrameStarts(calls, Loop().surface);
    if (frameStarts.size() != kWindowFrames || frameStarts.front() != 0) {
        return Fail("the window's frames do not each begin with a clear of the surface");
    }
    sdl = std::make_unique<framebench::SdlReplay>(Loop().surface);
    return sdl->Add(calls, &error);
}

Session::Session() {
    if (!LayOutFolder()) return;
    if (!ChooseStage()) return;
    if (!StartGame(stage)) {
        Fail("the chosen stage did not reach play");
        return;
    }
    running = true;
    if (!Window(&calls, &windowHash) || !Rerecord()) return;
    PrintBreakdown();
    if (!SetUpSdl()) return;
    // Ours, given the list again, must end exactly where the game's window ended.
    const framebench::Agreement a = framebench::CompareFrames(calls, *sdl, Loop().surface);
    if (SurfaceHash() != windowHash) {
        Fail("the recorded calls, replayed, do not draw the frame the game drew");
    } else if (a.within2 < 0.99) {
        Fail("the SDL replay does not draw what ours draws");
    }
}

Session::~Session() {
    sdl.reset();
    if (running) EndGame();
    std::error_code ignored;
    if (!previousDir.empty()) fs::current_path(previousDir, ignored);
    if (!folder.empty()) fs::remove_all(folder, ignored);
}

Session& TheSession() {
    static Session session;
    return session;
}

// ---- Benchmarks and figures ----

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per frame of each benchmark, taken around the same work the library times, for
// the summary printed when the program ends: main, in compositor_bench.cpp, prints the pairs'
// ratios only, and this adds the share of the 16 ms budget and the drawing-alone ratio.
struct FrameFigures {
    int stage = 0;
    double draws = 0;
    double ours = 0, oursDraws = 0, sdl = 0;
    ~FrameFigures();
};
FrameFigures figures;

FrameFigures::~FrameFigures() {
    if (ours <= 0 && oursDraws <= 0 && sdl <= 0) return;
    std::printf("\nOne frame of play, stage %d, %.1f drawing calls (CPU time of one core):\n",
                stage, draws);
    auto line = [](const char* what, double t) {
        if (t <= 0) return;
        std::printf("  %-24s %8.2f us  %8.0f frames/s  %6.3f%% of 16 ms\n", what, t * 1e6, 1 / t,
                    t / 0.016 * 100);
    };
    line("ours, the whole frame", ours);
    line("ours, its drawing alone", oursDraws);
    line("SDL, the same drawing", sdl);
    if (ours > 0 && sdl > 0) std::printf("  ours / SDL: %.2f for the whole frame", ours / sdl);
    if (oursDraws > 0 && sdl > 0) std::printf(", %.2f for the drawing alone", oursDraws / sdl);
    if (ours > 0 && sdl > 0) std::printf("\n");
}

bool Ready(benchmark::State& state) {
    const Session& s = TheSession();
    if (!s.error.empty()) state.SkipWithError(s.error.c_str());
    return s.error.empty();
}

double Finish(benchmark::State& state, double seconds) {
    const Session& s = TheSession();
    figures.stage = s.stage;
    figures.draws = static_cast<double>(s.calls.size()) / kWindowFrames;
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    return state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0;
}

void Frame_Ours(benchmark::State& state) {
    if (!Ready(state)) return;
    if (!RestartPlay()) {
        state.SkipWithError("the stage did not come back into play");
        return;
    }
    int frame = 0;
    double seconds = 0, start = ThreadSeconds();
    for (auto _ : state) {
        if (!ProgramPass()) {
            state.SkipWithError("a pass of play left the loop");
            return;
        }
        if (++frame < kWindowFrames) continue;
        seconds += ThreadSeconds() - start;
        state.PauseTiming();
        if (!PlayerAlive() || SurfaceHash() != TheSession().windowHash) {
            state.SkipWithError("a window of play did not repeat the recorded one");
            return;
        }
        if (!RestartPlay()) {
            state.SkipWithError("the stage did not come back into play");
            return;
        }
        frame = 0;
        state.ResumeTiming();
        start = ThreadSeconds();
    }
    figures.ours = Finish(state, seconds);
}

void FrameDraws_Ours(benchmark::State& state) {
    if (!Ready(state)) return;
    Session& s = TheSession();
    if (!s.Rerecord()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    int frame = 0;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        const size_t end = frame + 1 < kWindowFrames ? s.frameStarts[frame + 1] : s.calls.size();
        framebench::ReplayOurs(s.calls.data() + s.frameStarts[frame], s.calls.data() + end);
        benchmark::ClobberMemory();
        if (++frame == kWindowFrames) frame = 0;
    }
    figures.oursDraws = Finish(state, ThreadSeconds() - start);
}

void Frame_Sdl(benchmark::State& state) {
    if (!Ready(state)) return;
    const framebench::SdlReplay& sdl = *TheSession().sdl;
    int frame = 0;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        sdl.RunFrame(frame);
        benchmark::ClobberMemory();
        if (++frame == kWindowFrames) frame = 0;
    }
    figures.sdl = Finish(state, ThreadSeconds() - start);
}

constexpr int64_t kTimedFrames = int64_t{kWindowFrames} * kTimedWindows;
BENCHMARK(Frame_Ours)->Iterations(kTimedFrames);
BENCHMARK(FrameDraws_Ours)->Iterations(kTimedFrames);
BENCHMARK(Frame_Sdl)->Iterations(kTimedFrames);

}  // namespace
