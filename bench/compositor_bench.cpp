// The compositor against SDL's software blitter, pair by pair: each pair draws the same pixels on
// 32-bit surfaces of the same sizes, once through plat:: and once through SDL_Surface blits. After
// the runs a summary prints our time over SDL's for every pair (below 1 means we are faster).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compositor/compositor.h"
#include "platform/platform.h"

namespace {

// Sizes in pixels; the stretch benchmarks multiply the screen size by their argument to get the
// target's size.
constexpr int kScreenWidth = 320, kScreenHeight = 240;
// The sheet holds 16 by 16 cells (512 / 32), so a cell index from 0 to 15 times kCell gives that
// cell's corner.
constexpr int kSheetSide = 512, kCell = 32;
// The colour SheetPixels puts outside each disc; the SDL side names it as the sheet's colour key.
constexpr uint32_t kKey = 0xFF008080u;

// A sheet of 32x32 sprites: a disc of varied colour in each cell on the transparent colour, so
// about a fifth of every cell is skipped, as with the game's sprites.
std::vector<uint32_t> SheetPixels() {
    std::vector<uint32_t> pixels(kSheetSide * kSheetSide);
    for (int y = 0; y < kSheetSide; ++y) {
        for (int x = 0; x < kSheetSide; ++x) {
            // dx and dy run from -16 to 15 across a cell, measured from its centre: x = 40 gives
            // 40 % 32 - 16 = -8. A pixel lies in the disc when dx² + dy² < 256, a radius of 16,
            // about 804 of 1024 pixels.
            const int dx = x % kCell - 16, dy = y % kCell - 16;
            // The product is unsigned and wraps freely; OR-ing in 0xFF000000 keeps the top byte
            // full whatever the product's top byte was.
            pixels[y * kSheetSide + x] =
                dx * dx + dy * dy < 256 ? 0xFF000000u | (x * 7 + y * 13) * 0x010305u : kKey;
        }
    }
    return pixels;
}

// Screen positions and sheet cells of one iteration's blits; some reach past the screen edges.
struct Blit {
    // x and y are the top-left corner on the screen and may be negative; srcX and srcY are the
    // cell's corner in the sheet.
    int x, y, srcX, srcY;
};
std::vector<Blit> Blits() {
    std::vector<Blit> blits;
    for (int i = 0; i < 64; ++i) {
        // x = (i*37) % 352 - 16 lies in -16..335, so a cell can start half off the left edge or
        // run past 320: i = 9 gives 333 - 16 = 317. y works the same way over 272 rows. Source
        // cells are (i % 16, (i*5) % 16).
        blits.push_back({(i * 37) % (kScreenWidth + kCell) - kCell / 2,
                         (i * 53) % (kScreenHeight + kCell) - kCell / 2, (i % 16) * kCell,
                         ((i * 5) % 16) * kCell});
    }
    return blits;
}

// Returns the handle ImageAdd gives for an image of these pixels.
int OurImage(const std::vector<uint32_t>& pixels, int width, int height) {
    plat::detail::Image image;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    return plat::detail::ImageAdd(std::move(image));
}

int OurSurface(int width, int height) {
    // Switched on only around MakeOffscreenSurface and off right after, so the setting does not
    // carry over to images made later.
    plat::SetDrawableImageCreation(1);
    const int image = plat::MakeOffscreenSurface(width, height, 0);
    plat::SetDrawableImageCreation(0);
    return image;
}

SDL_Surface* SdlSurface(int width, int height) {
    // ARGB8888 stores each pixel as one 32-bit word, the same layout as the uint32_t pixels given
    // to ours, so both sides start from identical values.
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
}

SDL_Surface* SdlImage(const std::vector<uint32_t>& pixels, int width, int height) {
    SDL_Surface* surface = SdlSurface(width, height);
    for (int y = 0; y < height; ++y) {
        // The copy goes row by row because the surface's pitch may exceed width * 4, while the
        // source rows are packed.
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, &pixels[y * width],
                    width * 4);
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    return surface;
}

void KeyedBlit_Ours(benchmark::State& state) {
    // Empties the compositor's image table, so each benchmark starts with only the images it
    // makes.
    plat::detail::ImagesReleaseAll();
    const int sheet = OurImage(SheetPixels(), kSheetSide, kSheetSide);
    const int screen = OurSurface(kScreenWidth, kScreenHeight);
    plat::SetDrawTarget(screen);
    const std::vector<Blit> blits = Blits();
    for (auto _ : state) {
        for (const Blit& b : blits) {
            plat::DrawImageRegion(b.x, b.y, b.srcX, b.srcY, kCell, kCell, sheet, 1, 0, 0);
        }
        // Keeps the compiler from treating the surface writes as unread and dropping them.
        benchmark::ClobberMemory();
    }
}

void KeyedBlit_Sdl(benchmark::State& state) {
    SDL_Surface* sheet = SdlImage(SheetPixels(), kSheetSide, kSheetSide);
    // With the key on, pixels equal to kKey are not copied by SDL_BlitSurface.
    SDL_SetColorKey(sheet, SDL_TRUE, kKey);
    SDL_Surface* screen = SdlSurface(kScreenWidth, kScreenHeight);
    const std::vector<Blit> blits = Blits();
    for (auto _ : state) {
        for (const Blit& b : blits) {
            SDL_Rect from{b.srcX, b.srcY, kCell, kCell}, to{b.x, b.y, kCell, kCell};
            // SDL clips the destination rectangle and writes the clipped one back, so `to` is
            // rebuilt for every blit.
            SDL_BlitSurface(sheet, &from, screen, &to);
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(screen);
    SDL_FreeSurface(sheet);
}

void AlphaBox_Ours(benchmark::State& state) {
    plat::detail::ImagesReleaseAll();
    plat::SetDrawTarget(OurSurface(kScreenWidth, kScreenHeight));
    plat::SetBlendMode(plat::BlendAlpha, 128);
    for (auto _ : state) {
        // One full-screen black box at alpha 128, matched on the SDL side by blending a
        // half-transparent black surface over the screen.
        plat::DrawBox(0, 0, kScreenWidth, kScreenHeight, plat::MakeColour(0, 0, 0), 1);
        benchmark::ClobberMemory();
    }
    // Back to no blending, so the mode set above does not carry into the benchmarks that follow.
    plat::SetBlendMode(plat::BlendNone, 255);
}

void AlphaBox_Sdl(benchmark::State& state) {
    SDL_Surface* screen = SdlSurface(kScreenWidth, kScreenHeight);
    SDL_Surface* black = SdlSurface(kScreenWidth, kScreenHeight);
    SDL_FillRect(black, nullptr, 0xFF000000u);
    SDL_SetSurfaceBlendMode(black, SDL_BLENDMODE_BLEND);
    // Alpha modulation of 128 makes each blit mix black at half strength into the screen.
    SDL_SetSurfaceAlphaMod(black, 128);
    for (auto _ : state) {
        SDL_BlitSurface(black, nullptr, screen, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(black);
    SDL_FreeSurface(screen);
}

void Clear_Ours(benchmark::State& state) {
    plat::detail::ImagesReleaseAll();
    plat::SetDrawTarget(OurSurface(kScreenWidth, kScreenHeight));
    for (auto _ : state) {
        plat::ClearDrawTarget();
        benchmark::ClobberMemory();
    }
}

void Clear_Sdl(benchmark::State& state) {
    SDL_Surface* screen = SdlSurface(kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        SDL_FillRect(screen, nullptr, 0xFF000000u);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(screen);
}

std::vector<uint32_t> ScreenPixels() {
    std::vector<uint32_t> pixels(kScreenWidth * kScreenHeight);
    // Multiplying the index gives neighbouring pixels different opaque colours; the unsigned
    // product wraps.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    return pixels;
}

void Stretch_Ours(benchmark::State& state) {
    // The argument is 2 or 4, so the target is 640x480 or 1280x960.
    const int scale = static_cast<int>(state.range(0));
    plat::detail::ImagesReleaseAll();
    const int source = OurImage(ScreenPixels(), kScreenWidth, kScreenHeight);
    plat::SetDrawTarget(OurSurface(kScreenWidth * scale, kScreenHeight * scale));
    for (auto _ : state) {
        plat::DrawImageStretched(0, 0, kScreenWidth * scale, kScreenHeight * scale, source, 0);
        benchmark::ClobberMemory();
    }
}

void Stretch_Sdl(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    SDL_Surface* source = SdlImage(ScreenPixels(), kScreenWidth, kScreenHeight);
    SDL_Surface* window = SdlSurface(kScreenWidth * scale, kScreenHeight * scale);
    for (auto _ : state) {
        // Null rectangles scale the whole source onto the whole window.
        SDL_BlitScaled(source, nullptr, window, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(window);
    SDL_FreeSurface(source);
}

BENCHMARK(KeyedBlit_Ours);
BENCHMARK(KeyedBlit_Sdl);
BENCHMARK(AlphaBox_Ours);
BENCHMARK(AlphaBox_Sdl);
BENCHMARK(Clear_Ours);
BENCHMARK(Clear_Sdl);
// The same arguments on both sides, so PrintRatios pairs "Stretch_Ours/2" with "Stretch_Sdl/2".
BENCHMARK(Stretch_Ours)->Arg(2)->Arg(4);
BENCHMARK(Stretch_Sdl)->Arg(2)->Arg(4);

// Keeps each benchmark's CPU time per iteration while printing as usual: the median when the
// runs are repeated, else the single run.
class PairReporter : public benchmark::ConsoleReporter {
   public:
    // CPU time per iteration by run name, in the default nanoseconds; PrintRatios divides by 1000
    // to show microseconds.
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Failed runs are left out, so their pair prints no ratio.
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            // Once a median is seen it wins: its name goes into medians, so no later single run
            // overwrites it. Without repetitions only iteration runs arrive, and the last one
            // stands.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[name] = run.GetAdjustedCPUTime();
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
                times[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

   private:
    std::set<std::string> medians;
};

// "Stretch_Ours/2" pairs with "Stretch_Sdl/2".
void PrintRatios(const std::map<std::string, double>& times) {
    std::printf("\nours / SDL (CPU time; below 1.00 is faster)\n");
    for (const auto& [name, ours] : times) {
        // For "Stretch_Ours/2", at is 7; replacing the five characters of "_Ours" gives
        // "Stretch_Sdl/2", and dropping them gives the label "Stretch/2".
        const size_t at = name.find("_Ours");
        if (at == std::string::npos) continue;
        std::string sdlName = name;
        sdlName.replace(at, 5, "_Sdl");
        const auto sdl = times.find(sdlName);
        // A pair whose SDL side did not run, or took no time, prints nothing, which also avoids
        // dividing by zero.
        if (sdl == times.end() || sdl->second <= 0) continue;
        const std::string pair = name.substr(0, at) + name.substr(at + 5);
        std::printf("  %-20s %8.3f us  %8.3f us  %5.2f\n", pair.c_str(), ours / 1000.0,
                    sdl->second / 1000.0, ours / sdl->second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Exits with 1 on any flag the library does not recognise.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after every benchmark has finished, so the map holds each pair's final times.
    PrintRatios(reporter.times);
    benchmark::Shutdown();
    return 0;
}
