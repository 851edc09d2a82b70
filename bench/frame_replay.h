// A recorded list of drawing calls played again: through our compositor, and through SDL's
// software blitter onto a 320x240 32-bit surface, for the frame benchmark.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "compositor/draw_record.h"

namespace framebench {

// Our compositor given calls [begin, end) again, each under the draw state it ran with.
void ReplayOurs(const plat::DrawCall* begin, const plat::DrawCall* end);

// The same calls as SDL operations. Every image is set up as SDL surfaces before anything is
// timed, one per way it is drawn: the colour key for a transparent draw, SDL's BLEND for per-pixel
// alpha or the alpha mode, ADD for the additive mode, the strength as the alpha modulation, the
// brightness as the colour modulation, and the pixels mirrored for a flipped draw. Running a frame
// is then nothing but SDL_FillRect, SDL_BlitSurface and SDL_BlitScaled calls, SDL at its best.
class SdlReplay {
   public:
    // surface: the image handle the frames draw into; calls to the back buffer are the window's
    // present and are left out, as the headless present does no drawing either.
    explicit SdlReplay(int surface);
    SdlReplay(const SdlReplay&) = delete;
    SdlReplay& operator=(const SdlReplay&) = delete;
    ~SdlReplay();

    // Adds the calls; a clear of the surface begins a frame. False, with the reason, for a call
    // it has no equivalent for.
    bool Add(const std::vector<plat::DrawCall>& calls, std::string* error);

    int frames() const { return static_cast<int>(frameStarts_.size()); }
    void RunFrame(int frame) const;
    const SDL_Surface* screen() const { return screen_; }

   private:
    struct Op {
        enum Kind : uint8_t { Fill, Blit, Scaled } kind = Fill;
        SDL_Surface* source = nullptr;
        SDL_Rect from{}, to{};
        uint32_t colour = 0;
    };
    // image (-1 for a box), flip x, flip y, transparent, mode, strength, brightness red, green,
    // blue, colour key (or the box's colour)
    using Key =
        std::tuple<int, bool, bool, bool, int, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;
    SDL_Surface* ImageSurface(const plat::DrawCall& c);
    SDL_Surface* BoxSurface(const plat::DrawCall& c, uint32_t colour);
    bool AddOne(const plat::DrawCall& c, std::string* error);
    void AddBox(const plat::DrawCall& c);

    int surface_;
    SDL_Surface* screen_;
    std::map<Key, SDL_Surface*> surfaces_;
    std::vector<Op> ops_;
    std::vector<size_t> frameStarts_;
};

// Where each frame's calls begin: at every clear of the surface.
std::vector<size_t> FrameStarts(const std::vector<plat::DrawCall>& calls, int surface);

// How closely SDL's frames match ours, by the frame that matches worst.
struct Agreement {
    double equal = 1;    // share of pixels with the same colour
    double within2 = 1;  // share of pixels no channel of which differs by more than 2
    int largest = 0;     // the largest channel difference
};
// Draws every frame both ways and compares the two screens after each. Leaves our surface and
// SDL's screen holding the last frame.
Agreement CompareFrames(const std::vector<plat::DrawCall>& calls, const SdlReplay& sdl,
                        int surface);

}  // namespace framebench
